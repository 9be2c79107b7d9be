#pragma once
// The platform of the widget tests: a fake window system and fake services
// in one object, so that a test scripts and reads both through it. The data
// file lives in a folder the test chooses.

#include "platform/fake/fake_services.h"
#include "platform/fake/fake_window_system.h"
#include "platform/platform.h"

namespace palquin::platform {

class FakePlatform : public FakeServices, public FakeWindowSystem {
public:
    FakePlatform();
    ~FakePlatform() override;

    // Each service this fake stands in for, for setCurrent().
    const Services& services() const { return services_; }

private:
    Services services_;
};

// Installs a FakePlatform as the current platform for the life of a test.
class ScopedFakePlatform {
public:
    ScopedFakePlatform();
    ~ScopedFakePlatform();
    FakePlatform* operator->() { return &fake_; }
    FakePlatform& operator*() { return fake_; }

private:
    FakePlatform fake_;
};

}  // namespace palquin::platform

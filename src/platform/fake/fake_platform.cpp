/*
 * Points the service table at one fake object and makes it current while a ScopedFakePlatform
 * lives.
 */
#include "platform/fake/fake_platform.h"

namespace palquin::platform {

FakePlatform::FakePlatform()
{
    services_.windows = this;
    services_.clipboard = this;
    services_.clock = this;
    services_.browser = this;
    services_.programFolder = this;
    services_.keyStore = &keys;
}

FakePlatform::~FakePlatform() = default;

ScopedFakePlatform::ScopedFakePlatform() { setCurrent(&fake_.services()); }

// Leaves no current platform, not the earlier one, so these must not be nested.
ScopedFakePlatform::~ScopedFakePlatform() { setCurrent(nullptr); }

}  // namespace palquin::platform

/*
 * Holds one process-wide set of service pointers and hands each out as a reference, so
 * setCurrent() has to come before the first use of a service.
 */
#include "platform/platform.h"

namespace palquin::platform {

namespace {

Services g_current;

template <typename Service>
Service& served(Service* service)
{
    Q_ASSERT_X(service, "platform", "no such service has been put in");
    return *service;
}

}  // namespace

// Null resets every pointer, after which the accessors assert.
void setCurrent(const Services* services) { g_current = services ? *services : Services(); }

WindowSystem& windows() { return served(g_current.windows); }
Clipboard& clipboard() { return served(g_current.clipboard); }
Clock& clock() { return served(g_current.clock); }
Browser& browser() { return served(g_current.browser); }
ProgramFolder& programFolder() { return served(g_current.programFolder); }
KeyStore& keyStore() { return served(g_current.keyStore); }

}  // namespace palquin::platform

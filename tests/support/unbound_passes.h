#pragma once
// Passes in the form bound to no entry ({pq1}), as the program stored them
// before it bound a Pass to its entry, with the key they were sealed under.
// They were made by that program, not by today's code, so a change to how the
// older form is opened shows here.

#include "platform/secret/keystore.h"
#include "platform/secret/memory_keystore.h"

#include <QByteArray>
#include <QString>

namespace palquin::testing {

inline const QByteArray kUnboundKeyId("oldfmt01");
inline const QByteArray kUnboundKey("a key of the older form, 32 byte");

struct UnboundPass {
    QString pass;
    QString stored;
};

inline const UnboundPass kUnboundPasses[] = {
    {QStringLiteral("old-pass"),
     QStringLiteral(
         "{pq1}b2xkZm10MDHL28plB14jZ-DmD2G2MB2QljmuBFW4Qt1CCSiC3GFkDL9RJF44Gh5-R0RHyjYkM4EL7eEbC"
         "Vuta1w61kGS3o7_SXFhZvXmLqGJmWXaPqA6rd_c--D3b-HkuZxfaTSz-TTVcU2CZP3pUJeIp0qHYeV8Ez9ohW"
         "OljBjvEaR1OVDXCJhAAtOq3kJL0hcyPFZsW4pridFjQoGn138duH249-gw5aitITjLi2Th8xgQJpmzJ7jy")},
    {QStringLiteral("古いPass"),
     QStringLiteral(
         "{pq1}b2xkZm10MDGkYYhP5bnsQWjD3Z2eGTOTc1Lom7I6qlzauvyeAuwKsoxJb6tlqEK1M1Vp4If3gfnXJOBON"
         "9u5m6tq4EcyHprj69lc9egZuE_e3R8_bnHSY4uidyb_D7XUK3bOPL2JubyUjpWn9nsglSmd_c8uTM1AqhD7dWa"
         "ZSMWwkDrCarm2YQ6ZTsmQ4p1-Wd7lk-LZG64aXf3Z-OWKf3g6bdrGhuC2HpunqN17_e3jAdKyI9OzOEJJ")},
    {QStringLiteral("pw-old"),
     QStringLiteral(
         "{pq1}b2xkZm10MDEyRr-7waA2OIo1b8GvxcC1Bbv_ssHUf1wZ6KaLljSl7x_BXBrPKllnuabb6tjpfM7OWq6bt"
         "Vfi6FoTdWkTloI7gV6K0OOLGYXOUdQWt-kj0fc2TZUfO4Knf0yZj7fsIh392vBo8pvAJ5SVEfCNw4Jo7vL0c27"
         "BZE0rg7IRnNnT-SHDnNDToYEtUNPA9dvh-1QOUQ7d4j6ZDAzfJLTs3VjFwKGtd_Lx19xrUL90jaVRKxE8")},
};

// The keyring as that program left it: the key, and the pointer to it.
inline void holdUnboundKey(platform::MemoryKeyStore& keys)
{
    keys.entries.insert(platform::KeyStore::pointerEntryName(), kUnboundKeyId.toHex());
    keys.entries.insert(platform::KeyStore::keyEntryName(kUnboundKeyId), kUnboundKey);
}

}  // namespace palquin::testing

#pragma once
// The desktop session's message bus, looked at once before anything of Qt's
// connects to it. Qt connects on the GUI thread (its screen reader bridge
// does, at the first widget), and that connection waits for the bus without
// a bound: a bus that takes connections and never answers them (a stopped or
// hung daemon) would keep the main window from ever appearing.

namespace palquin::platform {

// Whether the bus of DBUS_SESSION_BUS_ADDRESS answers a connection's first
// words within `boundMs`. True for an address this does not try (another
// transport than a unix socket, or none): libdbus answers for those as it
// always did.
bool sessionBusAnswers(int boundMs);

// For the start, before QApplication: a session bus that does not answer is
// set aside for this run, so every connection to it fails at once (the
// keyring then says it is not reachable, screen readers are not served) and
// the window comes up. Logged when it happens.
void setAsideSilentSessionBus();

}  // namespace palquin::platform

#include "platform/gnome/gnome_compositor.h"

#include "log/log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>

#include <optional>
#include <vector>

namespace palquin::platform::wayland {

namespace {

const QString kService = QStringLiteral("org.palquin.Shell");
const QString kPath = QStringLiteral("/org/palquin/Shell");
const QString kInterface = QStringLiteral("org.palquin.Shell");

// The bus daemon answers at once; the extension at once for a list, and a
// paste within its own 500 ms for the window to come forward. Beyond these
// the shell is taken to be stuck, and the call fails.
constexpr int kBusBoundMs = 500;
constexpr int kAnswerBoundMs = 1000;
constexpr int kPasteBoundMs = 1500;

QDBusMessage method(const QString& name, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, name);
    message.setArguments(arguments);
    return message;
}

// Calls the extension; `answered` gets the reply once it comes, or the
// error once the bound passes.
template <typename Answered>
void callAsync(QObject* context, const QDBusMessage& message, int boundMs, Answered answered)
{
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(message, boundMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, answered](QDBusPendingCallWatcher*) {
                         watcher->deleteLater();
                         answered(watcher->reply());
                     });
}

bool failed(const QDBusMessage& reply, const char* what)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return false;
    qCWarning(logWindow, "GNOME Shell: %s failed: %s (%s)", what, qPrintable(reply.errorName()),
              qPrintable(reply.errorMessage()));
    return true;
}

quint32 recentIn(const QDBusMessage& reply)
{
    return reply.arguments().isEmpty() ? 0 : reply.arguments().constFirst().toUInt();
}

// OwnWindows' a(us): each window's number and title.
std::map<quint32, QString> ownIn(const QDBusMessage& reply)
{
    std::map<quint32, QString> own;
    if (reply.arguments().isEmpty())
        return own;
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        quint32 number = 0;
        QString title;
        argument.beginStructure();
        argument >> number >> title;
        argument.endStructure();
        own[number] = title;
    }
    argument.endArray();
    return own;
}

// The only waits on the bus: at start, before any window or handler, and
// bounded, as the other families wait for their compositor's first answer.
QDBusMessage callAtStart(const QDBusMessage& message, int boundMs)
{
    return QDBusConnection::sessionBus().call(message, QDBus::Block, boundMs);
}

}  // namespace

bool GnomeCompositor::offered()
{
    const QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    const QDBusMessage reply = callAtStart(QDBusMessage(ask) << kService, kBusBoundMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().toBool();
}

std::unique_ptr<GnomeCompositor> GnomeCompositor::attach()
{
    // Once, at start, before any window of ours: whether the extension
    // answers us at all decides whether the program can paste. It must be
    // answered before the program hides its /proc/PID/exe (main.cpp), by
    // which the extension knows it: so this one waits.
    const QDBusMessage reply = callAtStart(method(QStringLiteral("RecentWindow")), kAnswerBoundMs);
    if (failed(reply, "asking for the window in use")) {
        qCWarning(logWindow,
                  "GNOME Shell: the program's extension does not answer this copy, so it copies "
                  "but cannot paste (set it up for this copy: palquin --install-desktop, then "
                  "log in again)");
        return nullptr;
    }
    std::unique_ptr<GnomeCompositor> compositor(new GnomeCompositor);
    compositor->refreshed(recentIn(reply), {});
    compositor->refresh();
    return compositor;
}

GnomeCompositor::GnomeCompositor()
    : watcher_(new QDBusServiceWatcher(kService, QDBusConnection::sessionBus(),
                                       QDBusServiceWatcher::WatchForOwnerChange, this))
{
    QDBusConnection::sessionBus().connect(kService, kPath, kInterface,
                                          QStringLiteral("WindowsChanged"), this,
                                          SLOT(windowsChanged()));
    // The shell restarting, or the extension turned off and on.
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                present_ = !owner.isEmpty();
                if (present_) {
                    refresh();
                } else {
                    qCWarning(logWindow, "GNOME Shell: the program's extension went away");
                    forgetAll();
                }
            });
}

GnomeCompositor::~GnomeCompositor()
{
    QDBusConnection::sessionBus().disconnect(kService, kPath, kInterface,
                                             QStringLiteral("WindowsChanged"), this,
                                             SLOT(windowsChanged()));
}

void GnomeCompositor::refresh()
{
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    refreshAgain_ = false;
    // Both asked at once; the list is rebuilt when the second answer is in.
    auto recent = std::make_shared<std::optional<quint32>>();
    auto own = std::make_shared<std::optional<std::map<quint32, QString>>>();
    auto both = [this, recent, own] {
        if (!*recent || !*own)
            return;
        refreshing_ = false;
        refreshed(**recent, **own);
        if (refreshAgain_)
            refresh();
    };
    callAsync(this, method(QStringLiteral("RecentWindow")), kAnswerBoundMs,
              [recent, both](const QDBusMessage& reply) {
                  *recent = failed(reply, "asking for the window in use") ? 0 : recentIn(reply);
                  both();
              });
    callAsync(this, method(QStringLiteral("OwnWindows")), kAnswerBoundMs,
              [own, both](const QDBusMessage& reply) {
                  *own = failed(reply, "asking for our windows") ? std::map<quint32, QString>()
                                                                 : ownIn(reply);
                  both();
              });
}

// Our windows keep what we asked of them (the shell does not say whether a
// window is kept above); the other window is activated unless a paste into
// it is under way.
void GnomeCompositor::refreshed(quint32 recent, const std::map<quint32, QString>& own)
{
    const QString ownAppId = applicationId();
    std::map<quint32, Toplevel> now;
    for (const auto& [number, title] : own) {
        Toplevel toplevel;
        toplevel.appId = ownAppId;
        toplevel.title = title;
        const auto known = toplevels().find(number);
        toplevel.keptAbove = known != toplevels().end() && known->second.keptAbove;
        now[number] = toplevel;
    }
    if (recent && !now.count(recent)) {
        Toplevel toplevel;
        toplevel.activated = recent != pasting_;
        now[recent] = toplevel;
    }
    own_.clear();
    for (const auto& [number, title] : own)
        own_.insert(number);
    std::vector<quint32> gone;
    for (const auto& [number, toplevel] : toplevels()) {
        if (!now.count(number))
            gone.push_back(number);
    }
    for (const quint32 number : gone)
        remove(number);
    for (const auto& [number, toplevel] : now) {
        const auto known = toplevels().find(number);
        if (known == toplevels().end() || known->second.appId != toplevel.appId
            || known->second.title != toplevel.title
            || known->second.activated != toplevel.activated
            || known->second.keptAbove != toplevel.keptAbove)
            change(number, toplevel);
    }
}

void GnomeCompositor::forgetAll()
{
    std::vector<quint32> all;
    for (const auto& [number, toplevel] : toplevels())
        all.push_back(number);
    for (const quint32 number : all)
        remove(number);
    own_.clear();
}

void GnomeCompositor::setActivated(quint32 toplevel, bool activated)
{
    const auto it = toplevels().find(toplevel);
    if (it == toplevels().end() || it->second.activated == activated)
        return;
    Toplevel changed = it->second;
    changed.activated = activated;
    change(toplevel, changed);
}

// The shell activates the window and types once it has the focus; the
// clipboard was set before this, while our window still had the keyboard,
// as Mutter takes it only from there, and the shell's check of its caller
// (answers of the bus daemon and the file system) comes between.
void GnomeCompositor::whenCaughtUp(std::function<void()> then)
{
    // From the event loop, as elsewhere; a later call takes its place.
    const quint64 call = ++caughtUpCalls_;
    QTimer::singleShot(0, this, [this, call, then = std::move(then)] {
        if (call == caughtUpCalls_)
            then();
    });
}

bool GnomeCompositor::activate(quint32 toplevel)
{
    const auto it = toplevels().find(toplevel);
    if (!present_ || it == toplevels().end() || own_.count(toplevel))
        return false;
    pasting_ = toplevel;
    typed_ = false;
    setActivated(toplevel, false);
    callAsync(this, method(QStringLiteral("Paste"), {toplevel}), kPasteBoundMs,
              [this, toplevel](const QDBusMessage& reply) {
                  if (pasting_ != toplevel)
                      return;  // a later paste took its place
                  pasting_ = 0;
                  typed_ = !failed(reply, "the paste") && !reply.arguments().isEmpty()
                      && reply.arguments().constFirst().toBool();
                  if (typed_)
                      setActivated(toplevel, true);
                  else
                      refresh();
              });
    return true;
}

bool GnomeCompositor::sendCtrlV()
{
    const bool typed = typed_;
    typed_ = false;
    return typed;
}

bool GnomeCompositor::keepAbove(quint32 toplevel, bool above)
{
    if (!present_ || !own_.count(toplevel))
        return false;
    if (const auto asked = aboveAsked_.find(toplevel);
        asked != aboveAsked_.end() && asked->second == above)
        return true;
    aboveAsked_[toplevel] = above;
    callAsync(
        this,
        method(above ? QStringLiteral("MakeAbove") : QStringLiteral("UnmakeAbove"), {toplevel}),
        kAnswerBoundMs, [this, toplevel, above](const QDBusMessage& reply) {
            aboveAsked_.erase(toplevel);
            if (failed(reply, above ? "keeping our window above" : "letting it go"))
                return;
            const auto listed = toplevels().find(toplevel);
            if (listed == toplevels().end() || listed->second.keptAbove == above)
                return;
            Toplevel changed = listed->second;
            changed.keptAbove = above;
            change(toplevel, changed);
        });
    return true;
}

bool GnomeCompositor::moveFrame(quint32 toplevel, const QPoint& topLeft)
{
    if (!present_ || !own_.count(toplevel))
        return false;
    qCDebug(logWindow, "GNOME Shell: window %u placed at %d,%d", toplevel, topLeft.x(),
            topLeft.y());
    callAsync(this, method(QStringLiteral("MoveFrame"), {toplevel, topLeft.x(), topLeft.y()}),
              kAnswerBoundMs,
              [](const QDBusMessage& reply) { failed(reply, "placing our window"); });
    return true;
}

}  // namespace palquin::platform::wayland

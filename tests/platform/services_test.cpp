// The services every desktop session gives the same way, whatever its
// window system: here on Qt's offscreen platform.

#include "platform/browser.h"
#include "platform/clipboard.h"
#include "platform/clock.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <gtest/gtest.h>

namespace palquin::platform {
namespace {

TEST(SystemClipboard, MarksAPassAndClears)
{
    SystemClipboard clipboard;
    clipboard.setText("s3cret", ClipboardKind::Secret);
    EXPECT_EQ(clipboard.text(), "s3cret");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data("x-kde-passwordManagerHint"), QByteArray("secret"));
    clipboard.clear();
    EXPECT_EQ(clipboard.text(), QString());
}

TEST(SystemClock, CountsMilliseconds)
{
    SystemClock clock;
    const quint32 start = clock.tickCount();
    QThread::msleep(30);
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x00000010 it
    // gives 32.
    const quint32 elapsed = clock.tickCount() - start;
    EXPECT_GE(elapsed, 30u);
    // The upper bound tells milliseconds from a finer unit: microseconds would give at least 30000
    // here.
    EXPECT_LT(elapsed, 1000u);
}

// Takes the URLs that QDesktopServices would otherwise hand to a browser. Qt calls open by its
// name through the meta-object, so the class needs Q_OBJECT and a slot, and the moc output is
// included at the end of the file.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(SystemBrowser, OpensOnlyWebAddresses)
{
    SystemBrowser opener;
    // Stands in for the browser, so that nothing is launched.
    UrlRecorder browser;
    for (const char* scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &browser, "open");

    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://palquin.example.org/", true},
        {"http://example.org/login?a=1", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Emptied so that the count below belongs to this case alone.
        browser.opened.clear();
        EXPECT_EQ(opener.openUrl(QUrl(QString::fromLatin1(c.url))), c.opened);
        // The return value alone could claim a hand-over that did not happen, so the recorder must
        // agree.
        EXPECT_EQ(browser.opened.size(), c.opened ? 1 : 0);
    }
    // The handlers point at a local object, so they are taken off before it is destroyed.
    for (const char* scheme : {"http", "https"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

}  // namespace
}  // namespace palquin::platform

#include "services_test.moc"

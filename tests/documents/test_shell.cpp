#include "documents/ShellHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

class RecordingLauncher : public ShellLauncher {
public:
    bool openWorks = true;
    bool startWorks = true;
    QList<QUrl> opened;
    QList<QPair<QString, QStringList>> started;

    bool OpenUrl(const QUrl& url) override
    {
        opened << url;
        return openWorks;
    }
    bool StartDetached(const QString& program, const QStringList& arguments) override
    {
        started << qMakePair(program, arguments);
        return startWorks;
    }
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { SetShellLauncher(&launcher); }
    void TearDown() override { SetShellLauncher(nullptr); }
    RecordingLauncher launcher;
};

TEST_F(ShellTest, TargetsBecomeUrls)
{
    const QString cwd = QDir::currentPath();
    const struct {
        QString target;
        QString url;
    } cases[] = {
        {"https://example.org/version.html", "https://example.org/version.html"},
        {"mailto:support@example.org", "mailto:support@example.org"},
        {"www.example.org/help", "http://www.example.org/help"},
        {"/home/u/Pictures/out.jpg", "file:///home/u/Pictures/out.jpg"},
        {"/home/u/My Pictures/a#b.jpg", "file:///home/u/My%20Pictures/a%23b.jpg"},
        {"-rf", QUrl::fromLocalFile(cwd + "/-rf").toString()},
        {"; rm -rf ~", QUrl::fromLocalFile(cwd + "/; rm -rf ~").toString()},
        {"C:\\Windows", QUrl::fromLocalFile(cwd + "/C:\\Windows").toString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShellTargetUrl(c.target).toString(QUrl::FullyEncoded), QUrl(c.url).toString(QUrl::FullyEncoded))
            << c.target.toStdString();
    EXPECT_TRUE(ShellTargetUrl("").isEmpty());
    EXPECT_TRUE(ShellTargetUrl("   ").isEmpty());
}

TEST_F(ShellTest, OpensThroughTheDesktopFirst)
{
    QTemporaryDir dir;
    EXPECT_TRUE(ShellOpen(dir.path()));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0], QUrl::fromLocalFile(dir.path()));
    EXPECT_TRUE(launcher.started.isEmpty());
}

TEST_F(ShellTest, FallsBackToXdgOpenWithOneArgument)
{
    launcher.openWorks = false;
    const struct {
        QString target;
        QString argument;
    } cases[] = {
        {"https://example.org/a b?x=1&y=2", "https://example.org/a%20b?x=1&y=2"},
        {"-rf", QDir::currentPath() + "/-rf"},
        {"/tmp/it's $(here).jpg", "/tmp/it's $(here).jpg"},
    };
    for (const auto& c : cases) {
        launcher.started.clear();
        EXPECT_TRUE(ShellOpen(c.target));
        ASSERT_EQ(launcher.started.size(), 1);
        EXPECT_EQ(launcher.started[0].first, "xdg-open");
        EXPECT_EQ(launcher.started[0].second, QStringList{c.argument});
        EXPECT_FALSE(launcher.started[0].second[0].startsWith('-'));
    }
    launcher.startWorks = false;
    EXPECT_FALSE(ShellOpen("https://example.org"));
    EXPECT_FALSE(ShellOpen(""));
}

} // namespace

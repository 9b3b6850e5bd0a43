/*
 * Checks that ShellTargetUrl turns web, mail, bare www and file targets into URLs, and reads text
 * that fits none of these as a file name in the current folder.
 */
#include "documents/ShellHelpers.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

TEST(ShellTargets, TargetsBecomeUrls)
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
    // Both sides are compared fully encoded, so a space and %20 count as equal. The "#" in a file
    // name must become %23, or it would start a fragment.
    for (const auto& c : cases)
        EXPECT_EQ(ShellTargetUrl(c.target).toString(QUrl::FullyEncoded), QUrl(c.url).toString(QUrl::FullyEncoded))
            << c.target.toStdString();
    EXPECT_TRUE(ShellTargetUrl("").isEmpty());
    EXPECT_TRUE(ShellTargetUrl("   ").isEmpty());
}

} // namespace

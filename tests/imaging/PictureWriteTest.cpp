// Writing pictures when the disk fills or the program is killed half-way: the
// system's reason is told, and no temporary file is ever left behind.
#include "common/FileSizeLimit.h"
#include "test_codecs_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace codectest;

namespace {

// Files in the folder, hidden ones included.
std::vector<std::string> Names(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(PictureWrite, AWriteThatStopsShortTellsTheSystemsReason)
{
    const Layer picture = Pattern(400, 300, false); // 360 KB as BMP
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing);
        TempDir dir;
        const auto target = dir / "shot.bmp";
        if (replacing)
            WriteFile(target, "old picture");
        std::string error;
        {
            FileSizeLimit limit;
            EXPECT_FALSE(imaging::SavePicture(target.string(), picture, &error));
        }
        EXPECT_NE(error.find(target.string()), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
        EXPECT_EQ(error.find("Unknown error"), std::string::npos) << error;
        // Nothing half-written is left, and an old picture is untouched.
        EXPECT_EQ(Names(dir), replacing ? std::vector<std::string>{"shot.bmp"} : std::vector<std::string>{});
        if (replacing)
            EXPECT_EQ(ReadFile(target), "old picture");
    }
}

TEST(PictureWrite, ASaveKilledHalfWayLeavesNoTemporaryFile)
{
    const Layer picture = Pattern(400, 300, false);
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing);
        TempDir dir;
        const auto target = dir / "shot.bmp";
        if (replacing)
            WriteFile(target, "old picture");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The save ends the process where the disk stops taking data,
            // with no chance to clean up: as if it were killed there.
            alarm(20);
            std::signal(SIGXFSZ, [](int) { _exit(42); });
            rlimit small{kFileRoom, kFileRoom};
            setrlimit(RLIMIT_FSIZE, &small);
            imaging::SavePicture(target.string(), picture, nullptr);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << status;
        EXPECT_EQ(Names(dir), replacing ? std::vector<std::string>{"shot.bmp"} : std::vector<std::string>{});
        if (replacing)
            EXPECT_EQ(ReadFile(target), "old picture");
    }
}

TEST(PictureWrite, ANewPictureAndAReplacedOneKeepNoTemporaryFile)
{
    TempDir dir;
    const auto target = dir / "shot.png";
    const Layer first = Pattern(40, 30, false), second = Pattern(20, 10, false);
    std::string error;
    ASSERT_TRUE(imaging::SavePicture(target.string(), first, &error)) << error;
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    ASSERT_TRUE(imaging::SavePicture(target.string(), second, &error)) << error;
    EXPECT_EQ(Names(dir), std::vector<std::string>{"shot.png"});
    Layer back;
    ASSERT_TRUE(imaging::LoadPicture(target.string(), back, &error)) << error;
    EXPECT_EQ(back.width(), 20);
    // The permissions of the replaced file stay.
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
}

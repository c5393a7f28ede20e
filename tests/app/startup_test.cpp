// Starting the real executable where a player might: without a display.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <sys/wait.h>

// Runs the game executable through a shell with the display variables removed and reads what it
// prints. A clean exit and three messages together show that it fell back to headless and still
// ran its frames.
TEST(Startup, WithoutADisplayItSaysSoAndRunsHeadless)
{
    const auto dir = std::filesystem::temp_directory_path() / "da-startup-test";
    std::filesystem::remove_all(dir);
    // The stderr redirect matters because popen reads standard output alone.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" DA_GAME_EXE
                            "' --frames 3 --data-dir '"
        + dir.string() + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 4096> buf {};
    while (std::fgets(buf.data(), buf.size(), p))
        out += buf.data();
    // Reading to end of file first keeps the child from blocking on a full pipe.
    const int status = pclose(p);
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_THAT(out, ::testing::HasSubstr("no display to open a window on"));
    EXPECT_THAT(out, ::testing::HasSubstr("running headless"));
    EXPECT_THAT(out, ::testing::HasSubstr("ran 3 frames"));
}

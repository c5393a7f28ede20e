/*
 * Starts the game as a child process with its stdin and stdout on two pipes, then trades one
 * request line for one answer line at a time. Each request blocks until a newline or the end of
 * the output, so calls run strictly in turn. The destructor calls finish, which may have run
 * before, and then removes the data directory if it was made here.
 */
#include "game_process.h"

#include <csignal>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

GameProcess::GameProcess(std::vector<std::string> extra_args, std::filesystem::path data_dir)
    : m_data_dir(std::move(data_dir))
{
    if (m_data_dir.empty()) {
        std::random_device rd;
        m_data_dir = std::filesystem::temp_directory_path() / ("da_app_test_" + std::to_string(rd()));
        m_owns_dir = true;
    }
    std::filesystem::create_directories(m_data_dir);
    int to_game[2], from_game[2];
    if (pipe(to_game) != 0 || pipe(from_game) != 0)
        return;
    std::vector<std::string> args = { DA_GAME_EXE, "--headless", "--automation", "--data-dir",
        m_data_dir.string(), "--log-level", "warn" };
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<char*> argv;
    // The pointers go into the strings of args, so args must be complete before they are taken.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, to_game[0], 0);
    posix_spawn_file_actions_adddup2(&fa, from_game[1], 1);
    posix_spawn_file_actions_addclose(&fa, to_game[1]);
    posix_spawn_file_actions_addclose(&fa, from_game[0]);
    if (posix_spawn(&m_pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    // The parent drops the child's ends; while it held the write end, reading would never see the
    // end of output after the game died.
    close(to_game[0]);
    close(from_game[1]);
    m_in = fdopen(to_game[1], "w");
    m_out = fdopen(from_game[0], "r");
}

GameProcess::~GameProcess()
{
    finish();
    std::error_code ec;
    if (m_owns_dir)
        std::filesystem::remove_all(m_data_dir, ec);
}

std::string GameProcess::request(const std::string& line)
{
    if (!m_in || !m_out)
        return {};
    std::fputs(line.c_str(), m_in);
    std::fputc('\n', m_in);
    std::fflush(m_in);
    std::string answer;
    for (int c; (c = std::fgetc(m_out)) != EOF && c != '\n';)
        answer.push_back(static_cast<char>(c));
    return answer;
}

int GameProcess::finish()
{
    if (m_in) {
        std::fclose(m_in);
        m_in = nullptr;
    }
    if (m_out) {
        std::fclose(m_out);
        m_out = nullptr;
    }
    // A second call has no child left to wait for, and this -1 does not count as a normal exit, so
    // it returns -1.
    int status = -1;
    if (m_pid > 0) {
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

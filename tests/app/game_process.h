// tests/app/game_process.h
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// The real executable started with --automation, spoken to over pipes.
class GameProcess {
public:
    // data_dir empty: a fresh temporary one, removed afterwards.
    explicit GameProcess(std::vector<std::string> extra_args = {}, std::filesystem::path data_dir = {});
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;

    // Sends one line and returns the answer line (empty if the game died).
    std::string request(const std::string& line);
    // Closes stdin and waits; the exit status.
    int finish();
    const std::filesystem::path& data_dir() const { return m_data_dir; }

private:
    int m_pid = -1;
    FILE* m_in = nullptr; // the game's stdin
    FILE* m_out = nullptr; // the game's stdout
    std::filesystem::path m_data_dir;
    bool m_owns_dir = false;
};

#include "platform/services/operating_system.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <SDL.h>

#include "platform/core/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// noopener: the new tab gets no handle back into the game's page.
// FIXME: browsers block window.open outside a user gesture; the overlay's
// button callbacks run inside the frame, so a blocked tab is still possible.
EM_JS(void, da_open_window, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });

// The share: the browser's share sheet where it has one (1), else the text on
// the clipboard (2). Both finish on their own; a share sheet the player
// dismisses is not an error. Plain functions only: the macro's text goes
// through the formatter and the preprocessor, which split an arrow.
// clang-format off
EM_JS(int, da_share, (const char* title, const char* text), {
    var t = UTF8ToString(title);
    var body = UTF8ToString(text);
    if (navigator.share) {
        navigator.share({ title: t, text: body }).catch(function(e) { });
        return 1;
    }
    function copy_by_hand() {
        var area = document.createElement("textarea");
        area.value = body;
        document.body.appendChild(area);
        area.select();
        try { document.execCommand("copy"); } catch (e) { }
        area.remove();
    }
    if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(body).catch(copy_by_hand);
        return 2;
    }
    copy_by_hand();
    return 2;
});
// clang-format on
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace engine::services {
namespace {

constexpr std::size_t max_link_length = 2048;

auto logger()
{
    return log::get("services");
}

bool starts_with_no_case(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> link_refusal(std::string_view url)
{
    if (url.empty())
        return "empty link";
    if (url.size() > max_link_length)
        return fmt::format("longer than {} characters", max_link_length);
    // The link is one argument and no shell reads it, so the characters a
    // query string carries (& = ; $ ' + ...) are fine; these are the ones a
    // URL must percent-encode.
    constexpr std::string_view must_encode = "\"<>\\^`{|}";
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return fmt::format("control character 0x{:02x}", u);
        if (u >= 0x80)
            return "non-ASCII byte (links must be percent-encoded)";
        if (c == ' ')
            return "space in link";
        if (must_encode.find(c) != std::string_view::npos)
            return fmt::format("'{}' must be percent-encoded", c);
    }
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return "no scheme";
    constexpr std::array<std::string_view, 4> allowed
        = { "http://", "https://", "market://", "itms-apps://" };
    for (const auto prefix : allowed) {
        if (!starts_with_no_case(url, prefix))
            continue;
        const auto rest = url.substr(prefix.size());
        const auto host = rest.substr(0, rest.find_first_of("/?#"));
        if (host.empty())
            return fmt::format("no host after {}", prefix);
        return std::nullopt;
    }
    return fmt::format("scheme '{}' not allowed", url.substr(0, colon));
}

OperatingSystem::OperatingSystem(bool spawn_links)
    : m_spawn_links(spawn_links)
{
}

OperatingSystem::~OperatingSystem()
{
    // Openers still running when the game ends are left to finish on their own.
    update();
}

bool OperatingSystem::open_link(std::string_view url)
{
    std::string text(url);
    if (auto refusal = link_refusal(url)) {
        // The link itself may be long or hold control characters: log it escaped, cut short.
        logger()->warn("os: link refused ({}): {:?}", *refusal, text.substr(0, 200));
        m_links.push_back({ std::move(text), false, std::move(*refusal) });
        return false;
    }
    if (!m_spawn_links) {
        logger()->info("os: link accepted, record only: {}", text);
        m_links.push_back({ std::move(text), true, "record only" });
        return true;
    }
    if (auto failure = spawn(text)) {
        logger()->warn("os: link not opened ({}): {}", *failure, text);
        m_links.push_back({ std::move(text), false, std::move(*failure) });
        return false;
    }
    logger()->info("os: link opened: {}", text);
    m_links.push_back({ std::move(text), true, "" });
    return true;
}

std::optional<std::string> OperatingSystem::spawn(const std::string& url)
{
#ifdef __EMSCRIPTEN__
    da_open_window(url.c_str());
    return std::nullopt;
#else
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return "xdg-open could not be prepared";
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    std::string argument = url;
    std::array<char*, 3> argv = { program.data(), argument.data(), nullptr };
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return fmt::format("xdg-open could not be started: {}", std::strerror(rc));
    m_children.push_back({ pid, url });
    return std::nullopt;
#endif
}

void OperatingSystem::update()
{
#ifndef __EMSCRIPTEN__
    auto done = [](const Child& child) {
        int status = 0;
        const pid_t rc = waitpid(child.pid, &status, WNOHANG);
        if (rc == 0)
            return false;
        if (rc == child.pid && WIFEXITED(status) && WEXITSTATUS(status) != 0)
            logger()->warn("os: xdg-open exited with {} for {}", WEXITSTATUS(status), child.url);
        return true; // reaped, or not ours to wait for any more
    };
    m_children.erase(std::remove_if(m_children.begin(), m_children.end(), done), m_children.end());
#endif
}

void OperatingSystem::share(std::string text, std::map<std::string, std::string> fields)
{
    std::string via = "recorded only";
#ifdef __EMSCRIPTEN__
    const auto title = fields.find("title");
    const int how = da_share(title != fields.end() ? title->second.c_str() : "", text.c_str());
    via = how == 1 ? "share sheet" : "clipboard";
#else
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        if (SDL_SetClipboardText(text.c_str()) == 0)
            via = "clipboard";
        else
            logger()->warn("os: share text not copied to the clipboard ({}); recorded only", SDL_GetError());
    }
#endif
    const bool copied = via == "clipboard";
    // The share sheet speaks for itself; otherwise the player is told where the text went.
    if (via != "share sheet")
        m_toast = copied ? "Copied to the clipboard" : "Sharing is not available here";
    logger()->info("os: share ({}): {}", via, text);
    m_shares.push_back({ std::move(text), std::move(fields), copied, std::move(via) });
}

void OperatingSystem::request_quit()
{
    ++m_quit_requests;
    logger()->info("os: quit requested");
}

void OperatingSystem::focus_changed(bool focused)
{
    m_focus.push_back(focused);
    logger()->info("os: focus {}", focused ? "gained" : "lost");
}

} // namespace engine::services

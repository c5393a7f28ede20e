// src/platform/services/operating_system.h
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace engine::services {

struct LinkRequest {
    std::string url;
    bool opened; // passed the checks and was handed to the system (or recorded only)
    std::string reason; // why it was refused or not opened; "record only"; empty when opened
};

struct ShareRequest {
    std::string text;
    std::map<std::string, std::string> fields; // e.g. subject, title
    bool copied; // the text went to the clipboard
    std::string via; // "share sheet", "clipboard" or "recorded only"
};

// Why a link may not be opened, or nullopt when it may. Accepted: http://
// and https:// with a host, and the two app-store schemes market:// and
// itms-apps://. Refused: any other scheme or none, and, whatever the scheme,
// more than 2048 characters, spaces, control or non-ASCII bytes, and the
// characters a URL must percent-encode: " < > \ ^ ` { | }. The query
// string's & = ; $ ' + and the rest are accepted: a link is one argument of
// the opener, never read by a shell.
std::optional<std::string> link_refusal(std::string_view url);

// What the game asks of the operating system: open a link, share a text,
// quit, and focus changes. Every request is recorded for automation.
// Links open through xdg-open, started with an argument vector (never a
// shell) and its standard input and output on /dev/null, so it can neither
// read the automation requests nor write into the answers; it is not waited
// for, only reaped by update(). In the browser a link opens in a new tab.
class OperatingSystem {
public:
    // spawn_links false records links without opening anything (tests, CI, headless).
    explicit OperatingSystem(bool spawn_links);
    ~OperatingSystem();
    OperatingSystem(const OperatingSystem&) = delete;
    OperatingSystem& operator=(const OperatingSystem&) = delete;

    // True when the link was accepted; a refusal is logged with its reason.
    bool open_link(std::string_view url);
    // Desktop: copies the text to the clipboard when a window is up (else
    // records only). Browser: the Web Share API where the browser has it,
    // else the clipboard. Sets the toast that tells the player where the
    // text went (none for a share sheet); the UI's notice shows it.
    void share(std::string text, std::map<std::string, std::string> fields = {});
    void request_quit();
    void focus_changed(bool focused);

    // Reaps finished link openers without blocking.
    void update();

    bool quit_requested() const { return m_quit_requests > 0; }
    int quit_requests() const { return m_quit_requests; }
    // The message to show after a share; empty when there is none.
    const std::string& toast() const { return m_toast; }
    void clear_toast() { m_toast.clear(); }

    const std::vector<LinkRequest>& links() const { return m_links; }
    const std::vector<ShareRequest>& shares() const { return m_shares; }
    // Each focus change in order: true gained, false lost.
    const std::vector<bool>& focus_changes() const { return m_focus; }

private:
    std::optional<std::string> spawn(const std::string& url);

    struct Child {
        pid_t pid;
        std::string url;
    };

    bool m_spawn_links;
    int m_quit_requests = 0;
    std::string m_toast;
    std::vector<LinkRequest> m_links;
    std::vector<ShareRequest> m_shares;
    std::vector<bool> m_focus;
    std::vector<Child> m_children;
};

} // namespace engine::services

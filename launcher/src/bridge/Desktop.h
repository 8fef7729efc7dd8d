#pragma once
// What the bridge needs from the desktop: dialogs and the system browser.
// Calls come on the shell's main thread; the callbacks may run later.

#include <functional>
#include <optional>
#include <string>

namespace mrvn::launcher {

enum class MessageKind { Info, Warning, Error };

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual void ShowMessage(const std::string& title, const std::string& text, MessageKind kind,
                             std::function<void()> closed) = 0;
    // Chooses one folder; nothing when the user cancels.
    virtual void PickFolder(const std::string& startFolder, std::function<void(std::optional<std::string>)> chosen) = 0;
    // Returns an error text when the browser cannot be asked.
    virtual std::optional<std::string> OpenInBrowser(const std::string& url) = 0;
};

}   // namespace mrvn::launcher

#pragma once
// The desktop operations on GTK: dialogs over the launcher window and the
// system browser.

#include <gtk/gtk.h>

#include "launcher/src/bridge/Desktop.h"

namespace mrvn::launcher {

class GtkDesktop final : public Desktop {
public:
    explicit GtkDesktop(GtkWindow* parent) : parent_(parent) {}

    void ShowMessage(const std::string& title, const std::string& text, MessageKind kind,
                     std::function<void()> closed) override;
    void PickFolder(const std::string& startFolder, std::function<void(std::optional<std::string>)> chosen) override;
    std::optional<std::string> OpenInBrowser(const std::string& url) override;

private:
    GtkWindow* parent_;
};

}   // namespace mrvn::launcher

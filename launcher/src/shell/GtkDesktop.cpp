#include "launcher/src/shell/GtkDesktop.h"

#include <memory>

namespace mrvn::launcher {

void GtkDesktop::ShowMessage(const std::string& title, const std::string& text, MessageKind kind,
                             std::function<void()> closed) {
    const GtkMessageType type = kind == MessageKind::Error     ? GTK_MESSAGE_ERROR
                                : kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                                                               : GTK_MESSAGE_INFO;
    GtkWidget* dialog =
        gtk_message_dialog_new(parent_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    auto* done = new std::function<void()>(std::move(closed));
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
            (*static_cast<std::function<void()>*>(data))();
            gtk_widget_destroy(GTK_WIDGET(d));
        }),
        done, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags(0));
    gtk_widget_show(dialog);
}

void GtkDesktop::PickFolder(const std::string& startFolder, std::function<void(std::optional<std::string>)> chosen) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        "Change Save Path", parent_, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), FALSE);
    if (!startFolder.empty() && g_file_test(startFolder.c_str(), G_FILE_TEST_IS_DIR))
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), startFolder.c_str());
    using Done = std::function<void(std::optional<std::string>)>;
    auto* done = new Done(std::move(chosen));
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                         std::unique_ptr<Done> callback(static_cast<Done*>(data));
                         std::optional<std::string> folder;
                         if (response == GTK_RESPONSE_ACCEPT) {
                             if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                                 folder = name;
                                 g_free(name);
                             }
                         }
                         (*callback)(folder);
                         g_object_unref(d);
                     }),
                     done);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

std::optional<std::string> GtkDesktop::OpenInBrowser(const std::string& url) {
    GError* error = nullptr;
    if (gtk_show_uri_on_window(parent_, url.c_str(), GDK_CURRENT_TIME, &error)) return std::nullopt;
    std::string text = error ? error->message : "cannot open the address";
    g_clear_error(&error);
    return text;
}

}   // namespace mrvn::launcher

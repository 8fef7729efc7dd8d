/*
 * Carries out the Desktop operations with GTK. A modal message box and a native folder chooser sit
 * over the launcher window and answer through a callback once the player responds. Opening an
 * address goes through GIO and answers at once with a failure sentence, or nothing on success.
 * Each callback is moved to the heap because it outlives the call that received it.
 */
#include "launcher/src/shell/GtkDesktop.h"

#include <memory>

namespace mrvn::launcher {

void GtkDesktop::ShowMessage(const std::string& title, const std::string& text, MessageKind kind,
                             std::function<void()> closed) {
    // Error and Warning keep their own icons; any other kind is shown as information.
    const GtkMessageType type = kind == MessageKind::Error     ? GTK_MESSAGE_ERROR
                                : kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                                                               : GTK_MESSAGE_INFO;
    // The text goes through "%s" so a percent sign in it is shown as written, not read as a
    // format.
    GtkWidget* dialog =
        gtk_message_dialog_new(parent_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    // The destroy notify below deletes this copy when the handler is disconnected, which happens
    // as the dialog is destroyed.
    auto* done = new std::function<void()>(std::move(closed));
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
            (*static_cast<std::function<void()>*>(data))();
            // `closed` runs on any response, closing the box included, and before the dialog is
            // destroyed.
            gtk_widget_destroy(GTK_WIDGET(d));
        }),
        done, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags(0));
    gtk_widget_show(dialog);
}

void GtkDesktop::PickFolder(const std::string& startFolder, std::function<void(std::optional<std::string>)> chosen) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        "Change Save Path", parent_, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), FALSE);
    // An empty start folder, or one that is not an existing directory, is skipped and the chooser
    // opens at its own default.
    if (!startFolder.empty() && g_file_test(startFolder.c_str(), G_FILE_TEST_IS_DIR))
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), startFolder.c_str());
    using Done = std::function<void(std::optional<std::string>)>;
    auto* done = new Done(std::move(chosen));
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                         // Owning the heap callback here deletes it after this one response,
                         // whatever the answer was.
                         std::unique_ptr<Done> callback(static_cast<Done*>(data));
                         std::optional<std::string> folder;
                         // Cancelling or closing the chooser leaves `folder` empty, so `chosen`
                         // gets nullopt.
                         if (response == GTK_RESPONSE_ACCEPT) {
                             if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                                 folder = name;
                                 // The returned name is a fresh allocation the caller frees, so it
                                 // is copied first.
                                 g_free(name);
                             }
                         }
                         (*callback)(folder);
                         // Drops the reference that gtk_file_chooser_native_new returned, so the
                         // chooser ends after its one answer.
                         g_object_unref(d);
                     }),
                     done);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// GTK's show-uri with a parent window hands the address on and answers
// success before anything is launched, so a missing browser went unsaid. GIO
// tells: the scheme's handler is looked up first, then launched.
std::optional<std::string> GtkDesktop::OpenInBrowser(const std::string& url) {
    gchar* scheme = g_uri_parse_scheme(url.c_str());
    // A string with no valid scheme prefix, such as a bare path, is refused before any handler
    // lookup.
    if (!scheme) return "not an address";
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme);
    const std::string schemeName = scheme;
    g_free(scheme);
    if (!handler) return "no application is set to open " + schemeName + " addresses";

    // A launch context from the window's display starts the handler on that display; without a
    // parent the default display is used, and with no display none is passed.
    GdkDisplay* display = parent_ ? gtk_widget_get_display(GTK_WIDGET(parent_)) : gdk_display_get_default();
    GdkAppLaunchContext* context = display ? gdk_display_get_app_launch_context(display) : nullptr;
    // The list only borrows the characters of `url`, so g_list_free frees the list cells alone.
    GList* uris = g_list_append(nullptr, const_cast<gchar*>(url.c_str()));
    GError* error = nullptr;
    const gboolean launched =
        g_app_info_launch_uris(handler, uris, context ? G_APP_LAUNCH_CONTEXT(context) : nullptr, &error);
    g_list_free(uris);
    if (context) g_object_unref(context);
    std::optional<std::string> failure;
    // The sentence names the handler and gives GLib's reason when one was set.
    if (!launched)
        failure = std::string(g_app_info_get_name(handler)) +
                  " could not be started: " + (error ? error->message : "no reason given");
    g_clear_error(&error);
    g_object_unref(handler);
    return failure;
}

}   // namespace mrvn::launcher

/*
 * Runs the launcher's single GTK window, which holds a WebKit view showing the embedded page under
 * the private mrvn scheme. Page files are served from the embedded assets with the content
 * security policy attached. A start-up script hands the page its remote locations. The page's
 * script messages go to the Bridge, and its replies are posted back to the page on the main
 * thread. One Shell record, on RunShell's stack for the whole main loop, is the user data of the
 * handlers that take one. FatalError and TellFolderTaken write to standard error, and also show a
 * dialog when GTK can open a display.
 */
#include "launcher/src/shell/GtkShell.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "launcher/src/assets/EmbeddedAssets.h"
#include "launcher/src/bridge/Bridge.h"
#include "launcher/src/shell/ContentPolicy.h"
#include "launcher/src/shell/GtkDesktop.h"

namespace mrvn::launcher {
namespace {

// The bridge name must match the "::mrvn" detail of the signal connected in RunShell, or messages
// reach no handler.
constexpr const char* kScheme = "mrvn";
constexpr const char* kBridgeName = "mrvn";

// Set only once gtk_init_check has succeeded, so FatalError never builds a dialog without a
// display.
bool gGtkReady = false;

// Handlers get a pointer to this record, so it must outlast gtk_main.
struct Shell {
    const AppConfig* config = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::string policy;
    std::unique_ptr<GtkDesktop> desktop;
    std::unique_ptr<Bridge> bridge;
    int exitCode = 0;
};

// An address IsPageAddress refuses, an unknown path, or a file that fails to decompress all get a
// not-found error instead of content.
void ServePageFile(WebKitURISchemeRequest* request, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";
    const EmbeddedFile* file = IsPageAddress(uri) ? FindAsset(PageAssets(), path) : nullptr;
    std::optional<std::string> bytes = file ? Decompress(*file) : std::nullopt;
    if (!bytes) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s not found", path.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The bytes move to a heap string owned by the GBytes; its free function deletes the string
    // with the last reference, so the stream can still read after this returns.
    auto* owned = new std::string(std::move(*bytes));
    GBytes* body = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(body)));
    const std::string mime(MimeTypeFor(path));
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    // Every served file carries the policy, and nosniff makes the browser keep the declared type.
    soup_message_headers_append(headers, "Content-Security-Policy", shell->policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response, headers);   // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Only this function's own references are dropped here.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

// Carries a referenced reply and context, with the Bridge's answer, from any thread to the main
// loop.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    std::string text;
};

// Runs once from the main loop through g_idle_add: the answer becomes a JavaScript string, then
// the references taken in OnBridgeMessage are dropped.
gboolean DeliverReply(gpointer data) {
    std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
    JSCValue* value = jsc_value_new_string(pending->context, pending->text.c_str());
    webkit_script_message_reply_return_value(pending->reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(pending->reply);
    g_object_unref(pending->context);
    return G_SOURCE_REMOVE;
}

gboolean OnBridgeMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    // A page with no address gives the Bridge an empty string.
    const char* uri = webkit_web_view_get_uri(shell->view);
    std::string request;
    // A message that is not a string leaves the request empty.
    if (jsc_value_is_string(message)) {
        char* text = jsc_value_to_string(message);
        request = text;
        g_free(text);
    }
    // The reply and the context are referenced here so they stay alive until DeliverReply, which
    // may run long after this returns.
    webkit_script_message_reply_ref(reply);
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
    // Replies may come from worker threads; the web view is touched on the
    // main thread only.
    shell->bridge->Handle(uri ? uri : "", request, [reply, context](std::string text) {
        g_idle_add(DeliverReply, new PendingReply{reply, context, std::move(text)});
    });
    // TRUE tells WebKit that this handler answers the message through `reply`.
    return TRUE;
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // Response decisions are left to WebKit's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    // The window only ever shows the embedded page; links go through the
    // bridge to the system browser.
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Only a navigation to the page's own address goes ahead; a clicked https link, or a request
    // to open a new window, is ignored.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && IsPageAddress(uri))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    // An end asked for through the API is expected; a crash or another end closes the launcher.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    shell->exitCode = 1;
    FatalError("The launcher's page stopped working and the launcher has to close.");
}

void SetWindowIcons(GtkWindow* window) {
    GList* icons = nullptr;
    // Only the two PNG sizes are used; a missing or undecodable one is skipped.
    for (const char* path : {"/icons/32x32.png", "/icons/128x128.png"}) {
        const EmbeddedFile* file = FindAsset(IconAssets(), path);
        auto bytes = file ? Decompress(*file) : std::nullopt;
        if (!bytes) continue;
        GInputStream* stream = g_memory_input_stream_new_from_data(bytes->data(), gssize(bytes->size()), nullptr);
        if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr))
            icons = g_list_append(icons, pixbuf);
        g_object_unref(stream);
    }
    if (icons) gtk_window_set_icon_list(window, icons);
    // gtk_window_set_icon_list takes its own references, so the list and this function's pixbuf
    // references are freed here.
    g_list_free_full(icons, g_object_unref);
}

}   // namespace

void FatalError(const std::string& text) {
    std::fprintf(stderr, "mrvn-emberfall-launcher: %s\n", text.c_str());
    if (gGtkReady) {
        GtkWidget* dialog =
            gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), "MRVN Emberfall Launcher");
        gtk_dialog_run(GTK_DIALOG(dialog));
    }
    // _Exit ends the process at once, running no destructors or atexit handlers.
    std::_Exit(1);
}

// GTK is started here only for this dialog. The exit code is 0 because finding another launcher is
// not a failure.
int TellFolderTaken(const AppConfig& config, int argc, char** argv) {
    const std::string text =
        "The launcher is already open for this game folder. Use the window that is open (it may be behind other "
        "windows): one launcher at a time looks after the game's files.";
    std::fprintf(stderr, "mrvn-emberfall-launcher: %s (%s)\n", text.c_str(), config.programDir.c_str());
    if (gtk_init_check(&argc, &argv)) {
        GtkWidget* dialog =
            gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), config.productName.c_str());
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
    }
    return 0;
}

int RunShell(const AppConfig& config, int argc, char** argv) {
    // gGtkReady is still false here, so this message goes to standard error only.
    if (!gtk_init_check(&argc, &argv)) FatalError("cannot open a window (is a display available?)");
    gGtkReady = true;
    if (config.windows.size() != 1) FatalError("the launcher has exactly one window");
    const WindowConfig& wc = config.windows.front();

    Shell shell;
    shell.config = &config;
    shell.policy = ContentSecurityPolicy();

    WebKitWebContext* context = webkit_web_context_new();
    // No destroy notify is needed because the Shell lives on this stack.
    webkit_web_context_register_uri_scheme(context, kScheme, ServePageFile, &shell, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // The mrvn scheme is treated as secure and may take part in CORS requests.
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const char* pageOnly[] = {"mrvn://app/*", nullptr};
    WebKitUserScript* configScript = webkit_user_script_new(
        PageConfigScript(config.remotes, config.remotesWarning).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, pageOnly, nullptr);
    webkit_user_content_manager_add_script(content, configScript);
    webkit_user_script_unref(configScript);
    // The handler is connected before the name is registered, so no message arrives unheard.
    g_signal_connect(content, "script-message-with-reply-received::mrvn", G_CALLBACK(OnBridgeMessage), &shell);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeName, nullptr))
        FatalError("cannot set up the page's bridge");

    shell.view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(shell.view);
    // Developer tools are off, and console messages still reach standard output.
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(shell.view, "decide-policy", G_CALLBACK(OnDecidePolicy), &shell);
    g_signal_connect(shell.view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), &shell);

    shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(shell.window);
    gtk_window_set_title(window, config.productName.c_str());
    gtk_window_set_role(window, wc.label.c_str());
    gtk_widget_set_size_request(GTK_WIDGET(shell.view), wc.width, wc.height);
    gtk_window_set_default_size(window, wc.width, wc.height);
    gtk_window_set_resizable(window, wc.resizable ? TRUE : FALSE);
    gtk_window_set_decorated(window, wc.decorations);
    gtk_window_set_keep_above(window, wc.alwaysOnTop);
    gtk_window_set_deletable(window, wc.closable);
    if (wc.centred) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    SetWindowIcons(window);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(shell.view));
    // Closing the window ends gtk_main and so RunShell.
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    // The desktop needs the window as its parent, and the Bridge holds the desktop, so the order
    // is window, desktop, Bridge.
    shell.desktop = std::make_unique<GtkDesktop>(window);
    shell.bridge = std::make_unique<Bridge>(config, *shell.desktop);

    webkit_web_view_load_uri(shell.view, ("mrvn://app/" + wc.page).c_str());
    if (wc.visible) gtk_widget_show_all(shell.window);
    if (wc.fullscreen) gtk_window_fullscreen(window);
    gtk_main();

    // The Bridge goes first, while the desktop and configuration it was built with still exist;
    // then the content manager and context references are dropped.
    shell.bridge.reset();
    g_object_unref(content);
    g_object_unref(context);
    return shell.exitCode;
}

}   // namespace mrvn::launcher

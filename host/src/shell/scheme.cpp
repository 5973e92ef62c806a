/*
 * Answers requests on the app scheme: the call path goes to the bridge, any other path is looked
 * up among the embedded page files. A found file is sent as a memory stream with its content type
 * and headers, and a failure ends the request with a not-found error. Both paths work on the
 * shared state given at registration, which must live as long as the context can deliver requests.
 */
#include "shell/scheme.hpp"

#include <libsoup/soup.h>

#include "assets/response.hpp"
#include "page_call/envelope.hpp"
#include "page_call/transport.hpp"

namespace quorvel::shell {

namespace {
void finish_not_found(WebKitURISchemeRequest* request, const std::string& text) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
    ShellState& state = *static_cast<ShellState*>(data);
    try {
        const char* path = webkit_uri_scheme_request_get_path(request);
        // Tested before the asset lookup, so a page file at this path could not be reached.
        // serve_call takes over the request from here, including its answer.
        if (path != nullptr && path == CALL_PATH) {
            serve_call(state, request);
            return;
        }
        std::expected<assets::Response, std::string> response =
            assets::respond(state.context->page_files, path ? path : "", state.context->security_policy, APP_ORIGIN,
                            assets::system_nonce);
        // A failed lookup is reported as a load error carrying the lookup's text, not as a page
        // with an error status.
        if (!response) {
            finish_not_found(request, response.error());
            return;
        }
        const gsize size = response->body.size();
        // g_bytes_new copies the body. WebKit may read the stream after this function has
        // returned, when the response object is gone.
        g_autoptr(GBytes) bytes = g_bytes_new(response->body.data(), size);
        g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
        g_autoptr(WebKitURISchemeResponse) answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
        webkit_uri_scheme_response_set_status(answer, 200, nullptr);
        webkit_uri_scheme_response_set_content_type(answer, response->content_type.c_str());
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& [name, value] : response->headers) {
            soup_message_headers_append(headers, name.c_str(), value.c_str());
        }
        webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
        webkit_uri_scheme_request_finish_with_response(request, answer);
    } catch (...) {
        // An exception must not pass into WebKit's C code, and the request still needs an ending
        // or the page would go on waiting.
        finish_not_found(request, "asset could not be served");
    }
}
}  // namespace

void register_app_scheme(ShellState& state) {
    webkit_web_context_register_uri_scheme(state.web_context, std::string(APP_SCHEME).c_str(), on_request, &state,
                                           nullptr);
}

}  // namespace quorvel::shell

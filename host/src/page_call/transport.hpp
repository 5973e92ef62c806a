#pragma once
// The bridge between the page and the host: calls in through the web process extension (or
// as POST requests to the application scheme), one reply per call out, events to the page in
// order.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "wire/call.hpp"
#include "page_call/envelope.hpp"
#include "page_call/main_queue.hpp"

namespace quorvel::shell {

// What the transport needs of the window whose page it serves. The window fills it in before
// install_transport and keeps `view` on the view it shows (null once that view is gone).
struct PageEnd {
    std::string local_origin;      // the page's origin; the capability grants only to it
    std::string secret;            // this run's bridge secret
    std::string_view call_scheme;  // the scheme whose CALL_PATH takes calls as POST requests
    std::string call_origin;       // that scheme's origin; a page on another one calls across origins
    // Told to the page: the web view's drawing runs on the processor here.
    bool draws_on_processor = false;

    WebKitWebContext* web_context = nullptr;
    WebKitUserContentManager* content_manager = nullptr;
    WebKitWebView* view = nullptr;

    std::shared_ptr<MainQueue> queue = std::make_shared<MainQueue>();
    std::shared_ptr<bridge::EventSink> events;  // set by install_transport

    // Runs a call whose envelope passed its checks; answers `responder` exactly once, now or
    // later. On the main thread.
    std::function<void(PageMessage msg, bridge::Responder responder)> route;
};

// Adds the top-frame start-up script to the content manager and sets the event sink.
void install_transport(PageEnd& page);

// Takes the calls the web process extension carries from the view's top frame.
void connect_carrier(PageEnd& page, WebKitWebView* view);

// Answers a request for the call path of the application scheme: reads the body, checks it
// and runs the call; the reply follows once the command has answered.
void serve_call(PageEnd& page, WebKitURISchemeRequest* request);

// Adds a script that runs in the top frame at document start, before the page's own.
void add_top_frame_script(PageEnd& page, const std::string& source);

}  // namespace quorvel::shell

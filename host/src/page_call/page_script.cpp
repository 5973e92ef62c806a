/*
 * Builds the JavaScript that the host runs in its page, as plain strings; nothing here touches the
 * web view. The start-up script is a fixed template whose @...@ marks are filled with values
 * encoded as JavaScript literals, and the automation script is joined from pieces in the same
 * encoding. Event scripts depend on the start-up script: they call `deliver` on the object it
 * defines, which passes the payload to the listeners registered under that event name. No state is
 * kept between calls.
 */
#include "page_call/page_script.hpp"

#include <nlohmann/json.hpp>

#include "page_call/carrier_names.hpp"
#include "page_call/envelope.hpp"

namespace quorvel::shell {

namespace {
// Everything the page could later replace (fetch, JSON, Promise) is captured before any page
// script runs; the secret never leaves the closure and never enters a value the page sees.
// The host object exists only in a document of the page's own origin, and calls go to the
// absolute address of the call path, so no other document can send the secret anywhere.
// Where the program's web process extension offers its send function, calls go through it
// instead; it is taken away here, before any page script can see it.
constexpr std::string_view SCRIPT = R"JS((function () {
  'use strict';
  var carry = typeof window[@CARRIER@] === 'function' ? window[@CARRIER@] : null;
  delete window[@CARRIER@];
  if (window.__QUORVEL_HOST__ || window.location.origin !== @ORIGIN@) return;
  var secret = @SECRET@;
  var callUrl = @CALL_URL@;
  var post = window.fetch.bind(window);
  var bodyText = Function.prototype.call.bind(Response.prototype.text);
  var stringify = JSON.stringify, parse = JSON.parse;
  var PromiseCtor = Promise;
  var bare = Object.create;
  var listeners = new Map();
  var nextId = 1;
  function text(e) {
    if (typeof e === 'string') return e;
    if (e && typeof e.message === 'string') return e.message;
    return String(e);
  }
  // Settles a call with the status and text its reply came with.
  function settler(resolve, reject) {
    return function (status, reply) {
      if (status !== 200) {
        reject(reply || 'call failed with status ' + status);
        return;
      }
      var envelope;
      try { envelope = parse(reply); } catch (e) { reject(text(e)); return; }
      if (envelope && envelope.ok === true) resolve(envelope.value);
      else reject(envelope ? envelope.value : 'no reply');
    };
  }
  function invoke(command, args) {
    // The body is head + argsText + '}'. The extension takes the pieces as they are, so a
    // long argument text is never joined into a copy.
    var head, argsText, body;
    try {
      argsText = stringify(args === undefined ? {} : args);
      if (argsText === undefined) argsText = 'null';
      head = '{"s":' + stringify(secret) + ',"c":' + stringify(String(command)) + ',"a":';
      if (!carry) body = head + argsText + '}';
    } catch (e) {
      return PromiseCtor.reject(text(e));
    }
    if (carry) return new PromiseCtor(function (resolve, reject) {
      try { carry(head, argsText, '}', settler(resolve, reject)); } catch (e) { reject(text(e)); }
    });
    // No prototype: fetch reads every option it knows, and an inherited getter the page
    // defined would see this object and its body.
    var init = bare(null);
    var headers = bare(null);
    headers[@KEY_HEADER@] = secret;
    init.method = 'POST';
    init.headers = headers;
    init.body = body;
    init.cache = 'no-store';
    // The host checks the sending document's origin; 'origin' sends it for the development
    // build's cross-origin calls too.
    init.referrerPolicy = 'origin';
    return new PromiseCtor(function (resolve, reject) {
      var settle = settler(resolve, reject);
      post(callUrl, init).then(function (response) {
        var status = response.status;
        return bodyText(response).then(function (reply) { settle(status, reply); });
      }).then(null, function (e) { reject(text(e)); });
    });
  }
  function listen(event, fn) {
    var id = nextId++;
    listeners.set(id, { event: String(event), fn: fn });
    return id;
  }
  function unlisten(id) { listeners.delete(id); }
  function deliver(event, payload) {
    listeners.forEach(function (l) {
      if (l.event === event) {
        try { l.fn(payload); } catch (e) { setTimeout(function () { throw e; }); }
      }
    });
  }
  Object.defineProperty(window, '__QUORVEL_HOST__', {
    value: Object.freeze({ invoke: invoke, listen: listen, unlisten: unlisten, deliver: deliver,
      drawsOnProcessor: @DRAWS_ON_PROCESSOR@ }),
    writable: false, configurable: false, enumerable: false
  });
  window.alert = function (message) {
    invoke('dialog:message', { message: message === undefined ? '' : String(message) });
  };
})();
)JS";
}  // namespace

namespace {
// Writes `literal`, a script value as it stands, at every `placeholder`.
void put_literal(std::string& script, std::string_view placeholder, std::string_view literal) {
    // The search resumes after the text just written, so a literal that contains its own
    // placeholder is not expanded again and the loop ends. With a 10-character literal written at
    // 100, the next search starts at 110. The placeholder must not be empty.
    for (std::size_t at = script.find(placeholder); at != std::string::npos;
         at = script.find(placeholder, at + literal.size())) {
        script.replace(at, placeholder.size(), literal);
    }
}

// Writes `value` as a JSON string literal at every `placeholder`.
void put(std::string& script, std::string_view placeholder, std::string_view value) {
    put_literal(script, placeholder,
                nlohmann::json(std::string(value)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
}
}  // namespace

std::string page_script(std::string_view secret, std::string_view page_origin, std::string_view call_url,
                        bool draws_on_processor) {
    std::string out(SCRIPT);
    // Must be a bare literal: `put` would write "false" in quotes, and a non-empty string is
    // truthy in JavaScript.
    put_literal(out, "@DRAWS_ON_PROCESSOR@", draws_on_processor ? "true" : "false");
    // This mark occurs three times in the template, and one left unfilled would be a syntax error
    // that stops the whole script.
    put(out, "@CARRIER@", CARRIER_GLOBAL);
    put(out, "@ORIGIN@", page_origin);
    put(out, "@CALL_URL@", call_url);
    // `serve_call` looks the key up under this same constant. Only the fetch path sends the
    // header; the secret in the body goes with both paths.
    put(out, "@KEY_HEADER@", CALL_KEY_HEADER);
    // Filled last because each pass scans the values already inserted: the secret's own characters
    // are thus never searched for another mark. Earlier values must not contain a mark that is
    // filled later.
    put(out, "@SECRET@", secret);
    return out;
}

// The own-property test makes a second run in the same window return quietly; without it,
// redefining the non-configurable property with a new object would throw a TypeError.
std::string automation_settings_script(std::string_view payment_base_url) {
    const std::string url =
        nlohmann::json(std::string(payment_base_url)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    // The default strict dump is enough here, since the name is an ASCII constant.
    const std::string name = nlohmann::json(std::string(AUTOMATION_GLOBAL)).dump();
    return "(function () {\n"
           "  'use strict';\n"
           "  if (Object.prototype.hasOwnProperty.call(window, " +
           name +
           ")) return;\n"
           "  Object.defineProperty(window, " +
           name +
           ", {\n"
           "    value: Object.freeze({ paymentBaseUrl: " +
           url +
           " }),\n"
           "    writable: false, configurable: false, enumerable: false\n"
           "  });\n"
           "})();\n";
}

// `payload_json` is pasted in unquoted, so it must be one complete JSON value; the event sink
// passes the output of `dump`. For the name "saved" and the payload {"n":1} the call reads
// deliver("saved",{"n":1}).
std::string event_script(std::string_view name, std::string_view payload_json) {
    const std::string name_literal =
        nlohmann::json(std::string(name)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The `&&` guard turns the script into a no-op in a document where the host object was not
    // defined, so the event is dropped there and no error is raised.
    return "window.__QUORVEL_HOST__&&window.__QUORVEL_HOST__.deliver(" + name_literal + "," +
           std::string(payload_json) + ");";
}

}  // namespace quorvel::shell

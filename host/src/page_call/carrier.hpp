#pragma once
// The fast call path: the program's web process extension hands the top frame's call text
// to the host as a WebKit user message, its bytes in a memory file (the message itself
// carries only a descriptor and a length), and gets the reply back the same way. Calls
// of any size travel this way; the application scheme's call path stays for pages the
// extension does not serve.
//
//   call   CARRIER_CALL   (s document URL, h memory file, t byte length)
//   reply                 (u status, h memory file or -1, t byte length)
//
// Status and bytes are those the scheme's call path answers with: 200 and the envelope,
// or a refusal's status and text.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include "page_call/envelope.hpp"
#include "page_call/carrier_names.hpp"
#include "page_call/memory_file.hpp"

namespace quorvel::shell {

// The folder of the extension, beside the folder of the program: <prefix>/lib/quorvel for
// <prefix>/bin/quorvel (the build tree keeps the same layout).
std::string carrier_directory(std::string_view program_path);

// The call text of a carried call, or the refusal it gets: the same checks and texts as the
// scheme's call path (document of the page's own origin, size limit), before the secret's.
std::expected<std::string, Refusal> read_carried_call(GVariant* parameters, GUnixFDList* fds,
                                                      std::string_view page_origin);

// The JSON text with each character past ASCII written as a \u escape (two for one past
// U+FFFF), when such characters are a small share of it (at most one byte in 16); nullopt
// when the text is best sent as it is: all ASCII already, mostly past ASCII, or not valid
// UTF-8. The page parses both forms to the same value. A reply holding any character past
// ASCII becomes a two-byte string in the page, and WebKit builds one from UTF-8 several times
// slower than an ASCII one; an escape costs the page's JSON parse more than a character does,
// so text with many of them goes as it is.
std::optional<std::string> ascii_json(std::string_view json);

}  // namespace quorvel::shell

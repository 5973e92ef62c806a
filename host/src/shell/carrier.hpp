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
#include <string>
#include <string_view>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include "shell/envelope.hpp"
#include "shell/carrier_names.hpp"
#include "shell/memory_file.hpp"

namespace quorvel::shell {

// The folder of the extension, beside the folder of the program: <prefix>/lib/quorvel for
// <prefix>/bin/quorvel (the build tree keeps the same layout).
std::string carrier_directory(std::string_view program_path);

// The call text of a carried call, or the refusal it gets: the same checks and texts as the
// scheme's call path (document of the page's own origin, size limit), before the secret's.
std::expected<std::string, Refusal> read_carried_call(GVariant* parameters, GUnixFDList* fds,
                                                      std::string_view page_origin);

}  // namespace quorvel::shell

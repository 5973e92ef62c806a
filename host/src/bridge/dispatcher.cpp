#include "bridge/dispatcher.hpp"

#include <exception>
#include <memory>
#include <thread>

#include "bridge/command_table.hpp"
#include "bridge/sync_commands.hpp"
#include "wire/texts.hpp"

namespace quorvel::bridge {

namespace {

NetworkBody find_body(const Services& services, std::string_view name) noexcept {
    for (const auto& command : services.network) {
        if (command.name == name) return command.body;
    }
    return nullptr;
}

// Runs on the task's own thread and owns the call from here on. Nothing may escape: an
// exception out of a thread function ends the program.
void run_network_task(Call* raw, Services services) noexcept {
    std::unique_ptr<Call> call(raw);
    try {
        NetworkBody body = find_body(services, call->name);
        if (!body) {
            call->responder.reject(not_available_text(call->name));
            return;
        }
        body(*call, services);
    } catch (const std::exception& e) {
        call->responder.reject(unexpected_failure_text(e.what()));
    } catch (...) {
        call->responder.reject(unexpected_failure_text("未知异常"));
    }
    // A body that returned without answering is rejected by the responder's destructor.
}

void spawn_network_task(Call&& call, const Services& services) noexcept {
    Call* raw = nullptr;
    try {
        raw = new Call(std::move(call));
        std::thread(run_network_task, raw, services).detach();
    } catch (const std::exception& e) {
        Responder& responder = raw ? raw->responder : call.responder;
        responder.reject(task_start_failed_text(e.what()));
        delete raw;
    }
}

}  // namespace

bool invoke_handler(Call&& call, const Services& services) noexcept {
    std::optional<CommandId> id = match_command(call.name);
    if (!id) return false;
    if (is_network_command(*id)) {
        spawn_network_task(std::move(call), services);
        return true;
    }
    // Taken over here, so an unanswered responder would be rejected on return, not later.
    Call local = std::move(call);
    try {
        run_sync_command(*id, local, services);
    } catch (const std::exception& e) {
        local.responder.reject(unexpected_failure_text(e.what()));
    } catch (...) {
        local.responder.reject(unexpected_failure_text("未知异常"));
    }
    return true;
}

}  // namespace quorvel::bridge

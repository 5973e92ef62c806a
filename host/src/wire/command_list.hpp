#pragma once
// Every command the page may call, in one table. X(Id, name): the command's id in code and its
// name on the wire, spelled as the page calls it. The bridge generates its command ids, names
// and kinds from these lists, the relay its table of network bodies; a command added here is
// known to both, and one without a body does not build.

// Synchronous, answered on the calling thread: the engine's commands...
#define QUORVEL_ENGINE_COMMANDS(X)      \
    X(ListThemes, list_themes)          \
    X(GetThemeDetail, get_theme_detail) \
    X(GzhRender, gzh_render)            \
    X(GzhValidate, gzh_validate)        \
    X(GzhWrapPreview, gzh_wrap_preview) \
    X(LumoraPlan, lumora_plan)

// ...and the credential store's.
#define QUORVEL_CREDENTIAL_COMMANDS(X)    \
    X(LlmKeyStatus, llm_key_status)       \
    X(LlmGetKey, llm_get_key)             \
    X(LlmSaveKey, llm_save_key)           \
    X(LlmClearKey, llm_clear_key)         \
    X(WereadKeyStatus, weread_key_status) \
    X(WereadSaveKey, weread_save_key)     \
    X(WereadClearKey, weread_clear_key)

// Network: answered later from a task of their own.
#define QUORVEL_NETWORK_COMMANDS(X)             \
    X(LlmStream, llm_stream)                    \
    X(LlmCall, llm_call)                        \
    X(WereadCall, weread_call)                  \
    X(ImageGenerate, image_generate)            \
    X(ImageStyleTransfer, image_style_transfer) \
    X(FetchText, fetch_text)                    \
    X(PaymentCreateOrder, payment_create_order) \
    X(PaymentGetOrder, payment_get_order)

#define QUORVEL_COMMANDS(X)        \
    QUORVEL_ENGINE_COMMANDS(X)     \
    QUORVEL_CREDENTIAL_COMMANDS(X) \
    QUORVEL_NETWORK_COMMANDS(X)

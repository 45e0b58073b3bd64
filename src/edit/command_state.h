#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace vellora {

class Document;

// What one command of the main window should look like now: enabled or not, checked or
// not (each only where the command has such a rule). Commands are named by their actions'
// object names.
struct CommandState {
    std::string_view action;
    std::optional<bool> enabled;
    std::optional<bool> checked;
};

// The enable and check rules of the editor's commands for the document as it is now.
// `clipboardHasPicture`: the system clipboard holds a bitmap or a picture, which Paste
// turns into a picture shape.
[[nodiscard]] std::vector<CommandState> commandStates(const Document &document, bool clipboardHasPicture);

// The state of one command in such a list (nullptr when the list has no rule for it).
[[nodiscard]] const CommandState *findCommandState(const std::vector<CommandState> &states, std::string_view action);

// The document's context menu offers Cut and Copy only while the focused shape is not the
// card background.
[[nodiscard]] bool contextMenuAllowsCutAndCopy(const Document &document);

} // namespace vellora

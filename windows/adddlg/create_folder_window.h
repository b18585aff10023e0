#pragma once
// The create folder window ("create-folder", "Create folder"): a folder that does not exist, and
// whether to make it (with every missing folder above it). Yes makes it, or shows why it could
// not be made and stays; No and Escape decline. The slot form lets a dialog ask about its target
// folder pass by pass. UI thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/adding/file_info_form.h"
#include "ui/dialog/dialog_runner.h"

namespace adddlg {

using app::CreateFolderDialog;

enum class CreateFolderOutcome : std::uint8_t { open, created, declined };

[[nodiscard]] CreateFolderOutcome create_folder_body(dialog::BodyContext& b, CreateFolderDialog& state);
// One frame of the window over `state`, which must stay in place while the window is open (its
// body runs in the window's own frame).
[[nodiscard]] CreateFolderOutcome show_create_folder_window(CreateFolderDialog& state);

// The slot of a dialog that makes sure its folder exists: 0 run the open question, 1 ask about
// `folder`, anything else close. Answers 0 not ready (open, or declined: the slot is then empty),
// 1 ready, 2 closed.
enum class FolderSlotCommand : std::uint8_t { run = 0, ask = 1, close = 2 };
[[nodiscard]] std::uint8_t create_folder_slot(std::optional<CreateFolderDialog>& slot, FolderSlotCommand command,
                                              const std::filesystem::path& folder);

}  // namespace adddlg

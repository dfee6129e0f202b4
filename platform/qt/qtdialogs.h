// Dialogs shown as Qt message boxes, input boxes and file dialogs, over the active window.
#pragma once

#include "platform/dialogs.h"

namespace wf {

class QtDialogs : public Dialogs {
  public:
    void message(std::string_view text, std::string_view title, Icon icon) override;
    // Shown in the status bar of the window in front (or of any main window), for a screen
    // reader too; and in a box unless the learner wants the status bar only.
    void confirm(std::string_view text) override;
    DialogButton ask(std::string_view text, std::string_view title, DialogButtons buttons,
                     std::optional<Icon> icon) override;
    std::optional<std::string> input(std::string_view prompt, std::string_view title,
                                     std::string_view initial) override;
    std::optional<std::filesystem::path> openFile(std::string_view title,
                                                  std::string_view filter) override;
    std::optional<std::filesystem::path> saveFile(std::string_view title, std::string_view filter,
                                                  std::string_view suggested) override;
};

}  // namespace wf

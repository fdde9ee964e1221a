/*
 * Hands a build's notices and errors to one dialog layer call, differing only in the icon.
 */
#include "ui/DialogBuildFeedback.h"

namespace ostravel {

void DialogBuildFeedback::ShowNotice(const std::string& text, const std::string& title) {
    dialogs_.ShowMessage(text, title, DialogLayer::MessageIcon::Information, owner_);
}

// A failing build has already stored this text in its report.
void DialogBuildFeedback::ShowError(const std::string& text, const std::string& title) {
    dialogs_.ShowMessage(text, title, DialogLayer::MessageIcon::Exclamation, owner_);
}

}  // namespace ostravel

#pragma once

#include <string>

#include "tunnel/BuildTunnel.h"
#include "ui/DialogLayer.h"

namespace ostravel {

// Shows what a build has to say as message boxes: notices with the
// information icon, errors with the exclamation icon, over owner.
class DialogBuildFeedback : public BuildFeedback {
public:
    DialogBuildFeedback(DialogLayer& dialogs, QWidget* owner) : dialogs_(dialogs), owner_(owner) {}

    void ShowNotice(const std::string& text, const std::string& title) override;
    void ShowError(const std::string& text, const std::string& title) override;

private:
    DialogLayer& dialogs_;
    QWidget* owner_;
};

}  // namespace ostravel

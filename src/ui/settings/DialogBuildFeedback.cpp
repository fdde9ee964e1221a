#include "ui/settings/DialogBuildFeedback.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QProgressDialog>

#include "ui/settings/BuildMessages.h"

namespace ostravel {

namespace {

constexpr std::chrono::milliseconds kUpdateInterval{33};
constexpr int kProgressSteps = 1000;

// A progress dialog that stays while its build runs: Cancel, Escape and
// closing it ask the build to stop, and it goes when the build has.
class BuildProgressDialog final : public QProgressDialog {
public:
    explicit BuildProgressDialog(QWidget* owner) : QProgressDialog(owner) {
        // Qt's own Cancel resets and hides the dialog at once.
        disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
    }
    void reject() override { emit canceled(); }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        emit canceled();
    }
};

}  // namespace

DialogBuildFeedback::DialogBuildFeedback(DialogLayer& dialogs, QWidget* owner, Clock clock,
                                         std::chrono::milliseconds progressDelay)
    : dialogs_(dialogs), owner_(owner), clock_(std::move(clock)), delay_(progressDelay) {}

DialogBuildFeedback::~DialogBuildFeedback() { Finish(); }

std::chrono::steady_clock::time_point DialogBuildFeedback::Now() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void DialogBuildFeedback::ShowNotice(const std::string& text, const std::string& title) {
    Finish();  // the message replaces the progress, which is over
    dialogs_.ShowMessage(text, title, DialogLayer::MessageIcon::Information, owner_);
}

void DialogBuildFeedback::ShowError(const std::string& text, const std::string& title) {
    Finish();
    dialogs_.ShowMessage(text, title, DialogLayer::MessageIcon::Exclamation, owner_);
}

bool DialogBuildFeedback::AskYesNo(const std::string& text, const std::string& title) {
    // The question goes over the dialog, not behind the progress; the
    // progress comes back with the build's next report.
    Finish();
    // In the program's words, then the build's own with the files it names.
    return dialogs_.AskYesNo(BuildMessages::QuestionText(text, title).toStdString(),
                             BuildMessages::QuestionTitle(title).toStdString(), owner_);
}

void DialogBuildFeedback::Stage(const std::string& stage) { Report(stage, 0, 0); }

void DialogBuildFeedback::Progress(const std::string& stage, std::int64_t done, std::int64_t total) {
    Report(stage, done, total);
}

void DialogBuildFeedback::Report(const std::string& stage, std::int64_t done, std::int64_t total) {
    const auto now = Now();
    if (!started_) {
        started_ = true;
        start_ = now;
    }
    if (!progress_) {
        if (now - start_ < delay_) return;
        progress_ = new BuildProgressDialog(owner_);
        progress_->setWindowModality(Qt::ApplicationModal);
        progress_->setCancelButtonText(BuildMessages::CancelText());
        QObject::connect(progress_, &QProgressDialog::canceled, progress_, [this] { Cancel(); });
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setMinimumDuration(0);
        progress_->setRange(0, kProgressSteps);
        progress_->setWindowTitle(QCoreApplication::applicationName());
    } else if (stage == shownStage_ && now - lastUpdate_ < kUpdateInterval) {
        return;  // a new stage is always shown; progress within one is throttled
    }
    lastUpdate_ = now;
    if (stage != shownStage_ || !progress_->isVisible()) {
        shownStage_ = stage;
        progress_->setLabelText(cancelled_ ? BuildMessages::Cancelling() : BuildMessages::Stage(stage));
    }
    // A stage without a count shows as just begun.
    const double fraction = total > 0 ? static_cast<double>(std::clamp<std::int64_t>(done, 0, total)) / total : 0.0;
    const int value = static_cast<int>(fraction * kProgressSteps);
    if (!progress_->isVisible()) progress_->show();
    progress_->setValue(value);
}

void DialogBuildFeedback::Cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    if (progress_) {
        progress_->setLabelText(BuildMessages::Cancelling());
        if (QPushButton* button = progress_->findChild<QPushButton*>()) button->setEnabled(false);
    }
    if (cancelHeard_) cancelHeard_();
}

void DialogBuildFeedback::Finish() {
    if (!progress_) return;
    progress_->hide();
    delete progress_.data();
}

QProgressDialog* DialogBuildFeedback::ProgressDialog() const { return progress_.data(); }

}  // namespace ostravel

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <memory>
#include <string>

class QImage;

namespace Ui {
class WallsAndTexturePanel;
}

namespace ostravel {

class DialogLayer;
class UserSettings;
struct TunnelDialogChoices;
struct TunnelSettings;

// The frame "Walls and Texture" of the settings dialog: smooth shading of the
// walls up to an angle, and a texture picture with the metres of wall one
// repeat of it covers around the cross-section (U) and along the track (V).
// The same picture goes on the inner and the outer wall. The scales and
// "None" mean something only with a picture, the angle only with smoothing.
class WallsAndTexturePanel : public QWidget {
    Q_OBJECT
public:
    // texturesFolder: where the picture's dialog starts the first time.
    WallsAndTexturePanel(DialogLayer& dialogs, UserSettings& settings, std::string texturesFolder,
                         QWidget* parent = nullptr);
    ~WallsAndTexturePanel() override;

    // The texture picture chosen (empty: none).
    const std::string& TexturePath() const { return texturePath_; }

    // The panel's part of a build's settings and of the remembered choices.
    void ApplyTo(TunnelSettings& settings) const;
    void ApplyTo(TunnelDialogChoices& choices) const;
    void Restore(const TunnelDialogChoices& choices);

    // The controls that take the focus, in their tab order.
    QList<QWidget*> TabOrder() const;

signals:
    // What the walls look like changed: an open preview follows.
    void looksChanged();

public slots:
    void ChooseTexture();
    void RemoveTexture();

protected:
    void changeEvent(QEvent* event) override;

private:
    void SetTexture(const std::string& path, const QImage& picture);
    void FitSwatch();

    DialogLayer& dialogs_;
    UserSettings& settings_;
    std::string texturesFolder_;
    std::string texturePath_;
    std::unique_ptr<Ui::WallsAndTexturePanel> ui_;
};

}  // namespace ostravel

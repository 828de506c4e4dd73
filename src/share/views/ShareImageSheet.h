#pragma once

#include "share/ShareCard.h"
#include "share/ShareModel.h"
#include "store/EventRecords.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QScrollArea;
class QTimer;

namespace mirelto {

class AppStore;
class Spinner;
class StyledButton;
class ThemedLabel;

// "Share as image": the card of one request with its options, previewed as
// it is drawn, and copied, saved or shared as PNG. The card is built and
// drawn off the UI thread after every change of the options; only the
// newest options' picture is shown.
class ShareImageSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetSize = 780;
    // How long a confirmation stays.
    static constexpr int flashMs = 2000;

    ShareImageSheet(AppStore& store, NetEntry entry, QWidget* parent = nullptr);
    ~ShareImageSheet() override;

    const ShareOptions& options() const { return options_; }
    void setOptions(const ShareOptions& options);
    // The card shown, and the model it was drawn from; null until the first.
    const QImage& image() const { return image_; }
    const std::optional<ShareModel>& model() const { return model_; }
    // The app text of the card: the device's title and subtitle.
    QString appText() const;

    QCheckBox* maskToggle() const { return toggles_[0]; }
    QCheckBox* headersToggle() const { return toggles_[1]; }
    QCheckBox* requestBodyToggle() const { return toggles_[2]; }
    QCheckBox* responseBodyToggle() const { return toggles_[3]; }
    QCheckBox* everythingToggle() const { return toggles_[4]; }
    QWidget* warning() const { return warning_; }
    QLabel* sizeLabel() const { return size_; }
    QWidget* preview() const { return preview_; }
    Spinner* spinner() const { return spinner_; }
    QWidget* buttonRow() const { return buttons_; }
    StyledButton* closeButton() const { return close_; }
    StyledButton* saveButton() const { return save_; }
    StyledButton* shareButton() const { return share_; }
    StyledButton* copyButton() const { return copy_; }
    // The confirmation or failure shown in the button row; empty when none.
    QString note() const { return note_; }
    bool noteIsError() const { return noteError_; }
    QWidget* noteView() const { return noteView_; }

    void copyImage();
    void saveImage();
    void shareImage();
    // Shows a confirmation that a timer of its own takes away again, unless
    // another text has taken its place by then.
    void flash(const QString& text);
    // The timers of flashes still showing, oldest first; for tests.
    std::vector<QTimer*> flashTimers() const;
    // Shows a note that stays; an empty text takes the note away.
    void showNote(const QString& text, bool error);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    void rendered(quint64 generation, QImage image, QImage preview, ShareModel model);
    void refreshControls();
    int previewPixelWidth() const;

    AppStore& store_;
    NetEntry entry_;
    ShareOptions options_;
    ShareLook look_;
    QImage image_;
    std::optional<ShareModel> model_;
    quint64 generation_ = 0;
    bool busy_ = false;
    bool pending_ = false;

    QLabel* size_;
    QScrollArea* scroll_;
    QWidget* preview_;
    Spinner* spinner_;
    QCheckBox* toggles_[5];
    QWidget* warning_;
    QWidget* buttons_;
    StyledButton* close_;
    StyledButton* save_;
    StyledButton* share_;
    StyledButton* copy_;
    QWidget* noteView_;
    QLabel* noteIcon_;
    ThemedLabel* noteText_;
    QString note_;
    bool noteError_ = false;
    std::vector<QPointer<QTimer>> flashes_;
};

} // namespace mirelto

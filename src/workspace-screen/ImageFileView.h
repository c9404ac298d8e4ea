#pragma once

#include "workspace-screen/ImagePictureView.h"

#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QToolButton;
class SheetChrome;
class ThemeStore;
class WindowControls;

// One picture file of the project under the themed sheet frame titled with
// the file name: the picture fitted on the theme's background and zoomable
// (see ImagePictureView), or "Can't display this image." when the file
// cannot be decoded, also after it was deleted or moved. A toolbar holds the
// close control and a share button (disabled without a picture); a share
// capsule floats over the picture's top-right corner in every state. The file is
// decoded on a worker thread each time the view is made, a spinner showing
// meanwhile; Qt's allocation limit bounds what a decode may take.
class ImageFileView : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<void()>;
    using ShareAction = std::function<void(const QString &path, QWidget *anchor)>;

    static constexpr int ShareCapsuleMargin = 10;

    // `embedded`: part of a larger view (a file tab) rather than a sheet of
    // its own; the frame then has no close action and no minimum size.
    // `dismiss` closes what shows the viewer; without it the view closes its
    // window. `share` offers the file; without it a small menu offers to
    // copy the file or open it in its default application.
    ImageFileView(ThemeStore &theme, const QString &path, bool embedded, Action dismiss = {}, ShareAction share = {},
                  QWidget *parent = nullptr);
    ~ImageFileView() override;

    QString path() const { return m_path; }
    bool embedded() const { return m_embedded; }

    enum class State { loading, picture, failure };
    State state() const { return m_state; }
    // The picture view while the file is shown; none otherwise.
    ImagePictureView *picture() const { return m_picture; }
    QToolButton *toolbarShareButton() const { return m_toolbarShare; }
    QToolButton *shareCapsuleButton() const { return m_capsuleShare; }
    QWidget *shareCapsule() const { return m_capsule; }
    // Where the picture or the failure state shows, under the title frame.
    QWidget *contentArea() const { return m_content; }
    WindowControls *windowControls() const { return m_controls; }
    SheetChrome *chrome() const { return m_chrome; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildToolbar(QWidget *bar);
    void buildCapsule();
    void decodeFinished();
    void showFailure();
    void applyTheme();
    void share();
    void placeCapsule();
    void dismissViewer();

    ThemeStore &m_theme;
    QString m_path;
    bool m_embedded;
    Action m_dismiss;
    ShareAction m_share;
    State m_state = State::loading;
    QWidget *m_toolbar = nullptr;
    QStackedWidget *m_content = nullptr;
    SheetChrome *m_chrome = nullptr;
    WindowControls *m_controls = nullptr;
    QToolButton *m_toolbarShare = nullptr;
    QWidget *m_capsule = nullptr;
    QToolButton *m_capsuleShare = nullptr;
    QPointer<ImagePictureView> m_picture;
    QFutureWatcher<QImage> m_decode;
};

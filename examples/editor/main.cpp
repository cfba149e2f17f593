// The Velmaris editor: a main window with the rendering view and the material
// panel over a scene loaded from an ASCII PLY file.
//
//   velmaris_editor [model.ply] [--screenshot FILE]
//
// Without a file it opens the bundled model. With --screenshot it writes the
// window to a PNG once the first frames are drawn, and exits.
#include <iostream>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QSurfaceFormat>
#include <QTimer>

#include "EditorWindow.h"
#include "qt/QtView.h"

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Velmaris Editor");

    QString model;
    QString screenshot;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--screenshot") {
            if (i + 1 >= arguments.size()) {
                std::cerr << "--screenshot needs a file name\n";
                return 2;
            }
            screenshot = arguments[++i];
        } else if (arguments[i] == "--help" || arguments[i] == "-h") {
            std::cout << "usage: velmaris_editor [model.ply] [--screenshot FILE]\n";
            return 0;
        } else {
            model = arguments[i];
        }
    }
    if (model.isEmpty())
        model = VELMARIS_EXAMPLE_MODEL;

    velmaris::editor::EditorWindow window;
    QString reason;
    if (!window.openFile(model, false, &reason)) {
        std::cerr << "Could not load " << model.toStdString();
        if (!reason.isEmpty())
            std::cerr << ": " << reason.toStdString();
        std::cerr << "\n";
        return 1;
    }
    window.show();

    if (!screenshot.isEmpty()) {
        // A few frames after the first one: the scene is attached, uploaded
        // and drawn by then.
        // The count lives in the handler, which outlives this block.
        QObject::connect(window.getView(), &QOpenGLWidget::frameSwapped, &window,
                         [&window, &screenshot, frames = 0]() mutable {
            if (++frames == 4) {
                QTimer::singleShot(100, &window, [&]() {
                    QPixmap shot;
                    if (QScreen* screen = window.screen())
                        shot = screen->grabWindow(window.winId());
                    if (shot.isNull())
                        shot = window.grab();
                    const bool saved = shot.save(screenshot, "PNG");
                    if (!saved)
                        std::cerr << "Could not write " << screenshot.toStdString() << "\n";
                    else
                        std::cout << "Wrote " << screenshot.toStdString() << "\n";
                    QApplication::exit(saved ? 0 : 1);
                });
            } else if (frames < 4) {
                window.getView()->update();
            }
        });
        // A frame that never comes (no GL) still ends the run.
        QTimer::singleShot(30000, &window, []() {
            std::cerr << "No frame was drawn\n";
            QApplication::exit(1);
        });
    }
    return app.exec();
}

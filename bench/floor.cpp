// The toolkit's floor for the start-up measure: a bare Qt window showing the sixteen tiles of
// ./skin as bitmap labels where the game's grid has them, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(281, 302);
    for (int n = 1; n <= 16; ++n) {
        auto *label = new QLabel(&window);
        label->setPixmap(QPixmap(QStringLiteral("skin/%1.bmp").arg(n)));
        label->setScaledContents(true);
        label->setGeometry(1 + 70 * ((n - 1) % 4), 1 + 70 * ((n - 1) / 4), 69, 69);
    }
    window.show();
    return app.exec();
}

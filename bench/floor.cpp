// The toolkit's floor for the start-up measure: a bare Qt window showing the sixteen tiles of
// ./skin as bitmap labels where the game's grid has them, and nothing else. Built three ways:
// bare; with FLOOR_TEXT, also a menu bar with the game's three menus and a status line with the
// game's text, as any window with text has them; with FLOOR_SOUND too, also what the game's sound
// needs at start-up (SDL's audio output opened on a thread of its own, ./sound/shh.wav read).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QWidget>

#ifdef FLOOR_SOUND
#include <SDL.h>
#include <thread>
#endif

namespace
{

void AddTiles(QWidget *grid)
{
    for (int n = 1; n <= 16; ++n) {
        auto *label = new QLabel(grid);
        label->setPixmap(QPixmap(QStringLiteral("skin/%1.bmp").arg(n)));
        label->setScaledContents(true);
        label->setGeometry(1 + 70 * ((n - 1) % 4), 1 + 70 * ((n - 1) / 4), 69, 69);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
#ifdef FLOOR_SOUND
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::thread([] {
        SDL_AudioSpec format{};
        format.freq = 44100;
        format.format = AUDIO_S16SYS;
        format.channels = 1;
        format.samples = 1024;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
            SDL_OpenAudioDevice(nullptr, 0, &format, nullptr, 0);
    }).detach();
    SDL_AudioSpec spec;
    Uint8 *data = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV("sound/shh.wav", &spec, &data, &length))
        SDL_FreeWAV(data);
#endif
#ifdef FLOOR_TEXT
    QMainWindow window;
    auto *grid = new QWidget;
    grid->setFixedSize(281, 280);
    window.setCentralWidget(grid);
    for (const char *menu : {"Игра", "Настройки", "Помощь"})
        window.menuBar()->addMenu(QString::fromUtf8(menu));
    window.statusBar()->setFixedHeight(22);
    window.statusBar()->addWidget(
        new QLabel(QStringLiteral("Время игры: 00:00:00  Количество ходов: 0")));
    AddTiles(grid);
#else
    QWidget window;
    window.setFixedSize(281, 302);
    AddTiles(&window);
#endif
    window.show();
    return app.exec();
}

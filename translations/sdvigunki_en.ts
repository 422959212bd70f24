<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru_RU">
<context>
    <name>CommandLine</name>
    <message>
        <source>Использование: sdvigunki [параметры]
Сдвигунки, игра в пятнашки: расставьте фишки по порядку стрелками на клавиатуре или мышью.
Принимаются и собственные параметры Qt, такие как -platform, -display и -style.

Параметры:
  -h, --help     Показать эту справку.
  -v, --version  Показать сведения о версии.
</source>
        <translation>Usage: sdvigunki [options]
Sdvigunki, the 15-puzzle: slide the tiles into order with the arrow keys or the mouse.
Qt&apos;s own options, such as -platform, -display and -style, are taken too.

Options:
  -h, --help     Displays this help.
  -v, --version  Displays version information.
</translation>
    </message>
</context>
<context>
    <name>FailureReport</name>
    <message>
        <source>Сдвигунки</source>
        <translation>Sdvigunki</translation>
    </message>
    <message>
        <source>Файл настроек занят другой копией игры. Попробовать еще раз?</source>
        <translation>The settings file is in use by another copy of the game. Try again?</translation>
    </message>
    <message>
        <source>Повторить</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Отказаться</source>
        <translation>Give up</translation>
    </message>
</context>
<context>
    <name>MovesText</name>
    <message numerus="yes">
        <source>%n ход</source>
        <translation>
            <numerusform>%n move</numerusform>
            <numerusform>%n moves</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 хода</source>
        <translation>%1 moves</translation>
    </message>
    <message>
        <source>%1 ходов</source>
        <translation>%1 moves</translation>
    </message>
</context>
<context>
    <name>SkinWriting</name>
    <message>
        <source>Картинка слишком мала для шкуры</source>
        <translation>The picture is too small for a skin</translation>
    </message>
</context>
<context>
    <name>StoredFolders</name>
    <message>
        <source>Сдвигунки</source>
        <translation>Sdvigunki</translation>
    </message>
    <message>
        <source>Папки, записанные в настройках, не найдены:
%1

Вернуться к папкам игры в %2? Рекорды сохранятся.</source>
        <translation>The folders named in the settings were not found:
%1

Go back to the game&apos;s own folders in %2? Your high scores will be kept.</translation>
    </message>
    <message>
        <source>Вернуться</source>
        <translation>Go back</translation>
    </message>
    <message>
        <source>Оставить</source>
        <translation>Keep</translation>
    </message>
</context>
<context>
    <name>TCreatSkin</name>
    <message>
        <source>Создать шкуру ???</source>
        <translation>Create skin</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Открыть *.bmp файл</source>
        <translation>Open a *.bmp file</translation>
    </message>
    <message>
        <source>Рисунки (*.bmp *.jpg *.jpeg *.png *.gif)</source>
        <translation>Pictures (*.bmp *.jpg *.jpeg *.png *.gif)</translation>
    </message>
    <message>
        <source>Точечные рисунки (*.bmp)</source>
        <translation>Bitmaps (*.bmp)</translation>
    </message>
    <message>
        <source>Все файлы (*)</source>
        <translation>All files (*)</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Сдвигунки</source>
        <translation>Sdvigunki</translation>
    </message>
    <message>
        <source>Игра окончена</source>
        <translation>Game over</translation>
    </message>
    <message>
        <source>Игра</source>
        <translation>Game</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Помощь</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Новая игра</source>
        <translation>New game</translation>
    </message>
    <message>
        <source>F2</source>
        <translation>F2</translation>
    </message>
    <message>
        <source>Таблица рекордов</source>
        <translation>High scores</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>F10</source>
        <translation>F10</translation>
    </message>
    <message>
        <source>Выбор шкуры</source>
        <translation>Choose skin</translation>
    </message>
    <message>
        <source>F4</source>
        <translation>F4</translation>
    </message>
    <message>
        <source>Выключить звук</source>
        <translation>Turn sound off</translation>
    </message>
    <message>
        <source>F3</source>
        <translation>F3</translation>
    </message>
    <message>
        <source>Создать шкуру</source>
        <translation>Create skin</translation>
    </message>
    <message>
        <source>Очистить реестр</source>
        <translation>Clear settings</translation>
    </message>
    <message>
        <source>Правила игры</source>
        <translation>Rules</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Пустая клетка</source>
        <translation>Empty cell</translation>
    </message>
    <message>
        <source>Фишка %1</source>
        <translation>Tile %1</translation>
    </message>
    <message>
        <source>Время игры: </source>
        <translation>Time: </translation>
    </message>
    <message>
        <source>  Количество ходов: </source>
        <translation>  Moves: </translation>
    </message>
    <message>
        <source>Рекорд не сохранен</source>
        <translation>Score not saved</translation>
    </message>
    <message>
        <source>Включить звук</source>
        <translation>Turn sound on</translation>
    </message>
    <message>
        <source>Подсказка</source>
        <translation>Hint</translation>
    </message>
    <message>
        <source>F6</source>
        <translation>F6</translation>
    </message>
    <message>
        <source>Решить</source>
        <translation>Solve</translation>
    </message>
    <message>
        <source>F7</source>
        <translation>F7</translation>
    </message>
    <message>
        <source>Поиск решения…</source>
        <translation>Searching…</translation>
    </message>
    <message>
        <source>Без рекорда. Решение: %1</source>
        <translation>No record. Solution: %1</translation>
    </message>
    <message>
        <source>Решение: %1</source>
        <translation>Solution: %1</translation>
    </message>
    <message>
        <source>Без рекорда. Фишка %1, ещё %2</source>
        <translation>No record. Tile %1, %2 left</translation>
    </message>
    <message>
        <source>Подсказка: фишка %1, ещё %2</source>
        <translation>Hint: tile %1, %2 left</translation>
    </message>
    <message>
        <source>Ходов: %1, кратчайшее решение: %2</source>
        <translation>Moves: %1, shortest solution: %2</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Правила игры</source>
        <translation>Rules</translation>
    </message>
    <message>
        <source>Необходимо установить цифры</source>
        <translation>Put the numbers back</translation>
    </message>
    <message>
        <source>в том порядке, в котором они </source>
        <translation>in the order in which they</translation>
    </message>
    <message>
        <source>появляются в момент запуска</source>
        <translation>appear when the program</translation>
    </message>
    <message>
        <source>программы</source>
        <translation>starts</translation>
    </message>
    <message>
        <source>Перемещение цифр производистся</source>
        <translation>Move the numbers with</translation>
    </message>
    <message>
        <source>стрелками на клавиатуре</source>
        <translation>the arrow keys</translation>
    </message>
    <message>
        <source>или щелчком мышки по ячейке,</source>
        <translation>or by clicking the cell</translation>
    </message>
    <message>
        <source>которую Вы хотите передвинуть</source>
        <translation>you want to move</translation>
    </message>
</context>
<context>
    <name>TForm3</name>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Программа сдвигунки</source>
        <translation>The Sdvigunki game</translation>
    </message>
    <message>
        <source>Версия:  %1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <source>С предложениями обращатся:</source>
        <translation>Send suggestions to:</translation>
    </message>
    <message>
        <source>sdvigunki@gmail.com</source>
        <translation>sdvigunki@gmail.com</translation>
    </message>
    <message>
        <source>sdvigunki.github.io</source>
        <translation>sdvigunki.github.io</translation>
    </message>
</context>
<context>
    <name>TForm4</name>
    <message>
        <source>Путь расположения шкуры</source>
        <translation>Skin folder</translation>
    </message>
    <message>
        <source>Введите путь и имя каталога где находятся &quot;.bmp&quot; файлы</source>
        <translation>Enter the path of the folder with the &quot;.bmp&quot; files</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Ошибка !!! Попробуйте еще раз</source>
        <translation>Error! Please try again</translation>
    </message>
    <message>
        <source>Необходимо вводить: /XXX/....../XXX/</source>
        <translation>Enter it as /XXX/....../XXX/</translation>
    </message>
    <message>
        <source>Каталог не существует</source>
        <translation>The folder does not exist</translation>
    </message>
    <message>
        <source>Один из файлов отсутствует</source>
        <translation>One of the files is missing</translation>
    </message>
    <message>
        <source>Выбор шкуры не сохранен</source>
        <translation>Skin choice not saved</translation>
    </message>
</context>
<context>
    <name>TForm5</name>
    <message>
        <source>Таблица рекордов</source>
        <translation>High scores</translation>
    </message>
    <message>
        <source>1.</source>
        <translation>1.</translation>
    </message>
    <message>
        <source>2.</source>
        <translation>2.</translation>
    </message>
    <message>
        <source>3.</source>
        <translation>3.</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>TForm6</name>
    <message>
        <source>Введите имя</source>
        <translation>Enter your name</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
</TS>

// PROVISIONAL: empty bodies so the tree links while the game is written.
// Each function moves to its own file (board.cpp, shuffle.cpp, status.cpp,
// selection.cpp, play.cpp) and this file goes away.
#include "game/board.h"
#include "game/play.h"
#include "game/selection.h"
#include "game/shuffle.h"
#include "game/status.h"

namespace game {

void loadBookNames(GameState&) {}
void drawCell(GameState&, Services&, std::string_view, std::int16_t) {}
void drawNameField(GameState&, Services&, std::string_view, std::int16_t) {}
void drawBoard(GameState&, Services&) {}
void placeNewTestamentHeading(GameState&, Services&) {}
Text shuffleBooks(console::Console&, int) { return {}; }
void drawStatusArea(GameState&, Services&) {}
void updateScore(GameState&, Services&) {}
void updateClock(GameState&, Services&, bool) {}
void waitForSelection(GameState&, Services&) {}
void eraseCursor(GameState&, Services&) {}
GameOverChoice playGame(GameState&, Services&) { return GameOverChoice::Exit; }

}  // namespace game

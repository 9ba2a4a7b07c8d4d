// PROVISIONAL: empty bodies so the tree links while the screens are written.
// Each function moves to its own file and this file goes away.
#include <cstdlib>

#include "screens/help.h"
#include "screens/instructions.h"
#include "screens/review.h"
#include "screens/start_up.h"

namespace screens {

void startUp(game::Services& io) { io.console.endProgram(); }
void readOptions(game::GameState&, game::Services&) {}
void newGame(game::GameState&, game::Services&) {}
void showInstructions(game::GameState&, game::Services&) {}
void showHelpScreen(game::GameState&, game::Services&) {}
void selectMode(game::GameState&, game::Services&, game::GameMode&) {}
void showReviewList(game::GameState&, game::Services&) {}

}  // namespace screens

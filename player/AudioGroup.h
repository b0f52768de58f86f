#pragma once

// The mixer groups the game drives; the value indexes AudioMaster's table.
enum class AudioGroup { Master = 0, Music = 1, Effect = 2 };

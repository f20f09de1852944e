#pragma once
// A panel plug-in of the tests (class TTestPanelPlugin in libTestPanelPlugin.so): a pane of
// (ID, Title, Hot) cards, a docked table of the same rows and a docked detail card, on the
// texts of the important-index column. Command 5 opens the article of the focused table row
// with command 8 of the article plug-in; command 6 says how that went (1 opened, 0 not loaded).
// Command 7 sets the clock of the plug-in's timer step (AData: a TFeatureClock; each library has
// its own copy of the panel code, so the test's own setting does not reach it).
enum : int { C_TEST_PANEL_ARTICLE = 5, C_TEST_PANEL_ARTICLE_RESULT = 6, C_TEST_PANEL_SET_CLOCK = 7 };
inline constexpr const char* C_TEST_PANE_TEXT = "sp_JMW_重要指数 0,%d";
inline constexpr const char* C_TEST_TABLE_TEXT = "sp_JMW_重要指数 2,%d";
inline constexpr const char* C_TEST_DETAIL_TEXT = "sp_JMW_重要指数 1,%d,%d";

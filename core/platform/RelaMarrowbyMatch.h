#pragma once
// How the window of another vendor's linked quote program is recognised, by the index of the
// program in the linked-program list (G_MarrowbyID). Pure rules over what the window system
// reports of a top-level window, so the window lookup itself stays thin and the rules testable.
#include <string_view>

// The window class that alone identifies the program (indexes 2, 6 and 8), or null when the
// program is found by its title.
const char* MarrowbyWindowClass(int AIndex);

// True when a top-level window with this title (UTF-8), window class and child-window fact
// (AHasMDIClient: it has a child of class "MDIClient") belongs to the program of AIndex. Titles
// are compared on their first 1,023 characters, as read into a 1,024-character buffer. Indexes
// without a rule (0, 7, above 19, negative) never match.
bool MarrowbyWindowMatches(int AIndex, std::string_view ATitle, std::string_view AClassName,
                           bool AHasMDIClient);

#pragma once
// The article plug-in of the web-page library the program links at load time: registered before
// the layout is read, it joins the plug-in list after the layout when the layout did not name it,
// so that every window opening an article finds it.
void JoinArticlesPlugin();

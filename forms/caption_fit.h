#pragma once
// The label boxes were sized for the original Japanese faces; the stand-in
// faces run a few pixels wider, enough to wrap the last character of a
// one-line caption out of sight ("～" of a rating, "秒" of the time left).

class QLabel;

namespace kakeru {

/* A label whose box holds one line draws a caption too wide for it
   condensed just enough to fit; other labels wrap as usual. Call after
   every change of the caption. */
void FitCaptionToOneLine(QLabel& label);

} // namespace kakeru

// kvd738's words on a terminal, from a run's events: each operation's result line, the
// messages, the progress line, the summary table and the round counts.
#pragma once
#include "job.h"
#include "progress_line.h"
#include "run_event.h"
#include "terminal_output.h"

#include <QElapsedTimer>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

namespace kvd {

class Text_Output : public Run_Observer {
public:
    // results: the result lines, the summary and the counts go to standard output (not
    // when it carries JSON lines); progress: a progress line is redrawn on standard error.
    Text_Output(const Job& job, bool results, bool progress);

    void On_Event(const Run_Event& event) override;

    // A message of kvd738's own on standard error: "kvd738: " and text.
    void Say(const std::string& text);
    // The prompt's question on standard error, the progress line set aside while it waits.
    void Ask(const std::string& question);
    void Asked();

private:
    void Redraw();
    void Summary(const std::vector<Board_Result>& boards);

    const kvd::Job& Job;
    const bool Results;
    Terminal Term;
    bool Several;
    bool Open = false; // every board could record its chips: its log's trouble is its own
    std::vector<std::string> Said_While_Opening;
    std::vector<std::optional<Board_Progress>> Progress;
    QElapsedTimer Since_Start;
    QTimer Redraw_Timer;
};

} // namespace kvd

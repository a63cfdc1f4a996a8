#pragma once
// Whose a controller's records are (parameters, user modes, capabilities,
// connection state; for a project: its items and which controller is
// current). They are the GUI thread's, except while a worker runs an
// operation on them: from the moment the GUI thread hands the operation to
// the worker until it takes the result back, they are the worker's, and the
// GUI thread reads only the progress record and what its views already
// hold.
//
// The mark counts the workers that hold the records: a popup's send and a
// window's operation may both wait for their turn on the same controller.
// Only the GUI thread sets, clears and reads it; the worker never looks.

class JxRecordOwner
{
public:
    // Before the worker's operation starts.
    void HandToWorker() { ++m_nWorkers; }
    // When the GUI thread takes the worker's result (or the worker goes
    // without one).
    void TakeBack()
    {
        if (m_nWorkers > 0)
            --m_nWorkers;
    }
    bool WithWorker() const { return m_nWorkers > 0; }
    int Workers() const { return m_nWorkers; }

private:
    int m_nWorkers = 0;
};

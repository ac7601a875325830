// outputfolder.h - the folder `run --out` records into. A run never adds to
// or overwrites another run's recording: a folder that already holds one is
// refused, and the run claims its folder by creating frames.csv, which only
// one process can do.
#pragma once

#include <QString>
#include <utility>

class OutputFolderClaim {
 public:
  explicit OutputFolderClaim(QString folder) : m_folder(std::move(folder)) {}
  // Gives the folder back (removes the still empty frames.csv) unless the
  // recording took it over.
  ~OutputFolderClaim();
  OutputFolderClaim(const OutputFolderClaim &) = delete;
  OutputFolderClaim &operator=(const OutputFolderClaim &) = delete;

  // Creates the folder when missing and claims it: false with the reason in
  // *error when it cannot be created or written, or already holds a
  // recording (frames.csv, or images named like a run's frames).
  bool claim(QString *error);
  // The recorder has written frames.csv's header: the claim is its file now.
  void handOver() { m_claimed = false; }

  QString csvPath() const;

 private:
  const QString m_folder;
  bool m_claimed = false;
};

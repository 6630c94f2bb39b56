#pragma once
// trellis-links: the links a colour server holds, with their states, details and diagram.
//   trellis-links [HOST[:PORT]]   the server Trellis last logged into when no host is given

#include <wx/app.h>

class LinksApp : public wxApp {
 public:
  bool OnInit() override;
};

// Choosing SparkIV and launching it on the current row.
#include "form1.h"

void Form1::pushButton2_clicked() { }

void Form1::pushButton1_clicked() { }

@echo off
rem Starts the editor in an OS/2 session on the files given.
rem Install puts the OS/2 directory of the installation on the PATH of CONFIG.SYS
rem and the SET Z= statement there, so this works from any directory.
if "%Z%"=="" goto noz
Z %1 %2 %3 %4 %5 %6 %7 %8 %9
goto end
:noz
echo The Z variable is not set: run install again, or add SET Z= to CONFIG.SYS.
:end

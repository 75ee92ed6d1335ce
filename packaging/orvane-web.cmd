@echo off
rem Orvane Web, from the Start menu: serves the maps of the registered client
rem to the browser and opens the page. Closing this window stops the server.
title Orvane Web
rem The page opens when the server has had a moment to start listening.
start "" /b cmd /c "ping -n 3 127.0.0.1 >nul & start "" http://127.0.0.1:8080/"
"%~dp0orvane-serve.exe" %*
rem A server that could not start (no client found, the port in use) leaves
rem its message on the screen.
if errorlevel 1 pause
